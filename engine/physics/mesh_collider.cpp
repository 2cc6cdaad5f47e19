/*
 * Supplies a mesh collider's triangles and lists its settings for reflection. Triangles set by
 * code and triangles fetched by name end up in the same shared pointer, and while that is filled
 * the name is not looked up. The lookup is lazy, inside mesh_data(), so the provider has to be
 * installed before the first call that needs it.
 */
#include "engine/physics/mesh_collider.h"

#include <mutex>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine::physics {
namespace {

// A function-local static is built on first use, so a provider can be installed even from another
// file's static initialiser.
MeshProvider& Provider() {
  static MeshProvider provider;
  return provider;
}

}  // namespace

void MeshCollider::SetMeshProvider(MeshProvider provider) { Provider() = std::move(provider); }

bool MeshCollider::SetTriangles(const std::vector<Vec3>& vertices,
                                const std::vector<uint32_t>& indices) {
  std::string where = game_object() ? " on \"" + game_object()->Path() + "\"" : "";
  if (indices.size() % 3 != 0) {
    log::Error("physics: MeshCollider" + where + ": index count " +
               std::to_string(indices.size()) + " is not a multiple of 3; mesh unchanged");
    return false;
  }
  for (uint32_t i : indices)
    if (i >= vertices.size()) {
      log::Error("physics: MeshCollider" + where + ": index " + std::to_string(i) +
                 " is out of range; mesh unchanged");
      return false;
    }
  // Copies the data, so the caller may reuse its vectors. Empty lists pass both checks and give a
  // mesh without triangles.
  auto data = std::make_shared<TriangleMesh>();
  data->vertices = vertices;
  data->indices = indices;
  SetMesh(std::move(data));
  return true;
}

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> mesh_data) {
  data_ = std::move(mesh_data);
  // Forgets a failed lookup, so after SetMesh(nullptr) the name is tried again.
  resolved_name_.clear();
  Refresh();
}

std::shared_ptr<const TriangleMesh> MeshCollider::mesh_data() {
  if (data_ || mesh.empty()) return data_;
  if (resolved_name_ == mesh) return nullptr;  // already failed for this name
  // Recorded before the attempt, so a failing name is asked for and logged once, not on every
  // call.
  resolved_name_ = mesh;
  std::string_view name = mesh;
  if (name.rfind("mesh:", 0) == 0) name.remove_prefix(5);
  auto out = std::make_shared<TriangleMesh>();
  if (Provider() && Provider()(name, *out)) {
    data_ = std::move(out);
    return data_;
  }
  log::Error("physics: MeshCollider on \"" + game_object()->Path() + "\": no mesh named \"" +
             std::string(name) + "\"");
  return nullptr;
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  t.Field<Vec3>("center", &MeshCollider::center);
  t.Field<bool>("isTrigger", &MeshCollider::is_trigger);
  t.Field<float>("friction", &MeshCollider::friction);
  t.Field<float>("bounciness", &MeshCollider::bounciness);
  t.Field("convex", &MeshCollider::convex);
  t.Field("mesh", &MeshCollider::mesh);
}

}  // namespace engine::physics
