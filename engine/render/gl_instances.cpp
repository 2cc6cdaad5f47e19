// GlRenderer's instanced draws: draw items grouped into batches that share a mesh and a
// material, their poses and colours written to one uniform buffer per pass, and each batch
// drawn with one glDrawElementsInstanced over its range of that buffer. A race's trucks are
// built from a few shared meshes, so their parts take a few draws instead of one each.
#include <algorithm>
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
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < 3; ++k) out.normal_matrix[c * 4 + k] = normal[c][k];
    out.normal_matrix[c * 4 + 3] = 0;
  }
  std::memcpy(out.color, glm::value_ptr(r.color), sizeof out.color);
  out.uv_transform[0] = r.texture_scale.x;
  out.uv_transform[1] = r.texture_scale.y;
  out.uv_transform[2] = r.texture_offset.x;
  out.uv_transform[3] = r.texture_offset.y;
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

  size_t next = 0;
  for (size_t g = 0; g < keys.size(); ++g) {
    const size_t end = batch_fill[g];
    while (next < end) {
      const int count = static_cast<int>(std::min<size_t>(end - next, max_instances));
      // A bound range starts on the driver's alignment.
      size_t offset = instance_bytes.size();
      offset = (offset + instance_align - 1) / instance_align * instance_align;
      instance_bytes.resize(offset + count * sizeof(GpuInstance));
      auto* out = reinterpret_cast<GpuInstance*>(instance_bytes.data() + offset);
      for (int i = 0; i < count; ++i) WriteInstance(*ordered_items[next + i], out[i]);
      batches.push_back({keys[g], offset, count});
      next += count;
    }
  }
}

void GlRenderer::Impl::UploadInstances() {
  if (instance_bytes.empty()) return;
  // The shader's block spans max_instances from the start of every bound range, so the
  // buffer reaches that far past the last batch.
  const size_t bytes = instance_bytes.size() + max_instances * sizeof(GpuInstance);
  glBindBuffer(GL_UNIFORM_BUFFER, instance_ubo);
  if (bytes > instance_capacity) instance_capacity = std::max(bytes, instance_capacity * 2);
  // A fresh store each time: draws still queued keep the data they were given.
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(instance_capacity), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(instance_bytes.size()),
                  instance_bytes.data());
}

void GlRenderer::Impl::DrawBatch(const Batch& b) {
  gl.CountChange();
  glBindBufferRange(GL_UNIFORM_BUFFER, kInstanceBinding, instance_ubo,
                    static_cast<GLintptr>(b.offset),
                    static_cast<GLsizeiptr>(max_instances * sizeof(GpuInstance)));
  gl.BindVertexArray(b.key.mesh->vao);
  glDrawElementsInstanced(GL_TRIANGLES, b.key.mesh->count, b.key.mesh->index_type, nullptr,
                          b.count);
  CountDraw(static_cast<int64_t>(b.key.mesh->count / 3) * b.count);
}

void GlRenderer::Impl::DrawOnce(const Batch& b) {
  const auto& inst = *reinterpret_cast<const GpuInstance*>(instance_bytes.data() + b.offset);
  float normal[9];
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) normal[c * 3 + k] = inst.normal_matrix[c * 4 + k];
  glUniformMatrix4fv(mesh_once.model, 1, GL_FALSE, inst.model);
  glUniformMatrix3fv(mesh_once.normal_matrix, 1, GL_FALSE, normal);
  glUniform4fv(mesh_once.color, 1, inst.color);
  glUniform4fv(mesh_once.uv_transform, 1, inst.uv_transform);
  gl.BindVertexArray(b.key.mesh->vao);
  glDrawElements(GL_TRIANGLES, b.key.mesh->count, b.key.mesh->index_type, nullptr);
  CountDraw(b.key.mesh->count / 3);
}

}  // namespace engine::render
