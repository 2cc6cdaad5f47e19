// GlRenderer's instanced draws: draw items grouped into batches that share a mesh and a
// material, their poses and colours written to one vertex buffer per pass, and each batch
// drawn with one call over its range of that buffer: the instance attributes of its mesh's
// vertex array advance once an instance and are pointed at the batch's first instance before
// the draw (GL 3.3 and GLES 3.0 have no base instance). A race's trucks are built from a few
// shared meshes, so their parts take a few draws instead of one each.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/gl_renderer_impl.h"

namespace engine::render {
namespace {

void WriteInstance(const DrawItem& item, GpuInstance& out) {
  const MeshRenderer& r = *item.renderer;
  std::memcpy(out.model, glm::value_ptr(item.model), sizeof out.model);
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
  std::memcpy(out.normal_matrix, glm::value_ptr(normal), sizeof out.normal_matrix);
  std::memcpy(out.color, glm::value_ptr(r.color), sizeof out.color);
  out.uv_transform[0] = r.texture_scale.x;
  out.uv_transform[1] = r.texture_scale.y;
  out.uv_transform[2] = r.texture_offset.x;
  out.uv_transform[3] = r.texture_offset.y;
}

// Each instance attribute: its location, floats and offset in GpuInstance.
struct InstanceAttribute {
  GLuint location;
  GLint size;
  size_t offset;
};
constexpr InstanceAttribute kInstanceAttributes[kInstanceLocations] = {
    {kInstanceLocation + 0, 4, offsetof(GpuInstance, model) + 0 * sizeof(float)},
    {kInstanceLocation + 1, 4, offsetof(GpuInstance, model) + 4 * sizeof(float)},
    {kInstanceLocation + 2, 4, offsetof(GpuInstance, model) + 8 * sizeof(float)},
    {kInstanceLocation + 3, 4, offsetof(GpuInstance, model) + 12 * sizeof(float)},
    {kInstanceLocation + 4, 3, offsetof(GpuInstance, normal_matrix) + 0 * sizeof(float)},
    {kInstanceLocation + 5, 3, offsetof(GpuInstance, normal_matrix) + 3 * sizeof(float)},
    {kInstanceLocation + 6, 3, offsetof(GpuInstance, normal_matrix) + 6 * sizeof(float)},
    {kInstanceLocation + 7, 4, offsetof(GpuInstance, color)},
    {kInstanceLocation + 8, 4, offsetof(GpuInstance, uv_transform)},
};

// Points the bound vertex array's instance attributes at `buffer`, from instance `first` on.
void PointInstanceAttributes(GLuint buffer, int first) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const size_t base = static_cast<size_t>(first) * sizeof(GpuInstance);
  for (const InstanceAttribute& a : kInstanceAttributes)
    glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(GpuInstance),
                          reinterpret_cast<void*>(base + a.offset));
}

}  // namespace

void GlRenderer::Impl::AddBatches(const std::vector<DrawItem>& items, Grouping grouping) {
  if (items.empty()) return;
  auto key_of = [grouping](const DrawItem& item) {
    const MeshRenderer& r = *item.renderer;
    if (grouping == Grouping::kByMesh) return BatchKey{item.mesh, 0, false, false, false};
    return BatchKey{item.mesh, item.texture, r.vertex_colors, r.unlit, r.receive_shadows};
  };
  // Each item's group, groups numbered in the order of their first item.
  std::vector<BatchKey>& keys = group_keys;
  keys.clear();
  batch_of_item.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const BatchKey k = key_of(items[i]);
    int g = static_cast<int>(keys.size());
    if (grouping != Grouping::kNone && items[i].mesh->count <= kMaxInstancedIndices) {
      // Few groups per pass (a race has some dozens), so a scan is cheap.
      for (int j = static_cast<int>(keys.size()) - 1; j >= 0; --j)
        if (keys[j] == k) {
          g = j;
          break;
        }
    }
    if (g == static_cast<int>(keys.size())) keys.push_back(k);
    batch_of_item[i] = g;
  }
  // Items by group, in order: counts, then starts, then a stable fill.
  batch_fill.assign(keys.size() + 1, 0);
  for (int g : batch_of_item) ++batch_fill[g + 1];
  for (size_t g = 1; g < batch_fill.size(); ++g) batch_fill[g] += batch_fill[g - 1];
  ordered_items.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    ordered_items[batch_fill[batch_of_item[i]]++] = &items[i];

  const size_t first = instances.size();
  instances.resize(first + items.size());
  for (size_t i = 0; i < items.size(); ++i) WriteInstance(*ordered_items[i], instances[first + i]);
  size_t next = 0;
  for (size_t g = 0; g < keys.size(); ++g) {
    const size_t end = batch_fill[g];
    batches.push_back(
        {keys[g], static_cast<int>(first + next), static_cast<int>(end - next)});
    next = end;
  }
}

void GlRenderer::Impl::UploadInstances() {
  if (instances.empty()) return;
  const size_t bytes = instances.size() * sizeof(GpuInstance);
  glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
  if (bytes > instance_capacity) instance_capacity = std::max(bytes, instance_capacity * 2);
  // A fresh store each time: draws still queued keep the data they were given.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void GlRenderer::Impl::EnableInstanceAttributes() {
  for (const InstanceAttribute& a : kInstanceAttributes) {
    glEnableVertexAttribArray(a.location);
    glVertexAttribDivisor(a.location, 1);
  }
  PointInstanceAttributes(instance_vbo, 0);
}

void GlRenderer::Impl::DrawBatch(const Batch& b) {
  const GpuMesh& mesh = *b.key.mesh;
  gl.CountChange();
  gl.BindVertexArray(mesh.vao);
  // A batch of one reads its instance from an array too: constant attributes (the arrays
  // disabled, the values set with glVertexAttrib) cost llvmpipe more a vertex than the array.
  PointInstanceAttributes(instance_vbo, b.first);
  glDrawElementsInstanced(GL_TRIANGLES, mesh.count, mesh.index_type, nullptr, b.count);
  CountDraw(static_cast<int64_t>(mesh.count / 3) * b.count);
}

}  // namespace engine::render
