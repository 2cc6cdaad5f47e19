// MeshCollider: a collider made of triangles supplied by code.
//
// The triangles come either from SetTriangles / SetMesh, or, for a collider loaded from a scene,
// from the `mesh` setting ("mesh:NAME" or "NAME") resolved by the provider installed with
// SetMeshProvider (the renderer or the track builder installs one). `convex` wraps the points in
// a convex hull, which may move with a dynamic Rigidbody; a concave triangle mesh is for static
// colliders and kinematic bodies only (on a dynamic body it falls back to its hull, with a
// warning). Vertices are in the object's local frame; the object's scale applies.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/collider.h"

namespace engine::physics {

// Shared, immutable triangle data: three indices per triangle.
struct TriangleMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};

// Fills `out` for a mesh reference; false when the name is unknown.
using MeshProvider = std::function<bool(std::string_view name, TriangleMesh& out)>;

class MeshCollider : public Collider {
  ENGINE_COMPONENT(MeshCollider)
 public:
  bool convex = false;
  std::string mesh;  // reference resolved through the provider when no triangles were given

  // Copies the triangles; indices out of range or a count not divisible by 3 are refused
  // with an error line (false) and the collider keeps its previous mesh.
  bool SetTriangles(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices);
  // Shares triangles with other colliders (not validated again).
  void SetMesh(std::shared_ptr<const TriangleMesh> mesh_data);
  // The triangles in use, resolving `mesh` through the provider if needed; null when none.
  std::shared_ptr<const TriangleMesh> mesh_data();
  void set_convex(bool c) { convex = c; Refresh(); }

  // Process-wide provider for `mesh` references; pass {} to remove it.
  static void SetMeshProvider(MeshProvider provider);

 private:
  std::shared_ptr<const TriangleMesh> data_;
  std::string resolved_name_;
};

}  // namespace engine::physics
