// GlRenderer's overlay pass: the UI draw lists over the whole window, in order, with their
// clip rectangles and textures (coverage atlas, colour images or none), all lists in one
// upload and runs of the same texture and clip in one draw.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace engine::render {

void GlRenderer::Impl::DrawOverlay(int w, int h, const std::vector<const ui::DrawList*>& lists) {
  // Every list in one stream: one upload, and neighbouring runs that share a texture and a
  // clip - the canvases drawn from the one atlas - in one draw.
  ui_vertices.clear();
  ui_indices.clear();
  ui_runs.clear();
  for (const ui::DrawList* l : lists) {
    if (!l || l->commands.empty() || l->vertices.empty()) continue;
    const uint32_t base = static_cast<uint32_t>(ui_vertices.size());
    ui_vertices.insert(ui_vertices.end(), l->vertices.begin(), l->vertices.end());
    for (const ui::DrawCommand& c : l->commands) {
      if (c.index_count == 0 || c.first_index + c.index_count > l->indices.size()) continue;
      const uint32_t first = static_cast<uint32_t>(ui_indices.size());
      for (uint32_t i = 0; i < c.index_count; ++i)
        ui_indices.push_back(l->indices[c.first_index + i] + base);
      ui::DrawCommand* last = ui_runs.empty() ? nullptr : &ui_runs.back();
      if (last && last->texture == c.texture && last->clip == c.clip &&
          last->first_index + last->index_count == first)
        last->index_count += c.index_count;
      else
        ui_runs.push_back({c.texture, first, c.index_count, c.clip});
    }
  }
  if (ui_runs.empty()) return;
  BeginPass(RenderPass::kUi);
  // The atlas's new glyphs first: that takes framebuffers of its own.
  const ui::Image* synced = nullptr;
  for (const ui::DrawCommand& c : ui_runs)
    if (c.texture && c.texture->gpu_only && c.texture != synced) {
      SyncGpuOnlyImage(*c.texture);
      synced = c.texture;
    }
  gl.BindFramebuffer(0);
  glViewport(0, 0, w, h);
  gl.DepthTest(false);
  gl.CullFace(false);
  gl.Blend(true);
  gl.BlendFunc(BlendMode::kAlpha);
  gl.UseProgram(ui.id);
  // Pixels from the top-left corner to clip space.
  const Mat4 screen = glm::ortho(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f);
  glUniformMatrix4fv(ui.transform, 1, GL_FALSE, glm::value_ptr(screen));
  glUniform1i(ui.texture, 0);
  gl.BindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  const size_t vbytes = ui_vertices.size() * sizeof(ui::UiVertex);
  const size_t ibytes = ui_indices.size() * sizeof(uint32_t);
  if (vbytes > ui_vbo_capacity) ui_vbo_capacity = std::max(vbytes, ui_vbo_capacity * 2);
  if (ibytes > ui_ibo_capacity) ui_ibo_capacity = std::max(ibytes, ui_ibo_capacity * 2);
  // Fresh stores: the last frame's draws may still read the old ones.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_capacity), nullptr, GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_ibo_capacity), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), ui_vertices.data());
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), ui_indices.data());
  for (const ui::DrawCommand& c : ui_runs) {
    if (c.clip.z > 0 && c.clip.w > 0) {
      gl.Scissor(true);
      glScissor(static_cast<GLint>(c.clip.x), static_cast<GLint>(h - (c.clip.y + c.clip.w)),
                static_cast<GLsizei>(c.clip.z), static_cast<GLsizei>(c.clip.w));
    } else {
      gl.Scissor(false);
    }
    int mode = kUiColorOnly;
    if (c.texture) {
      gl.ActiveUnit(0);  // where an upload binds it
      gl.BindTexture(0, ImageFor(c.texture));
      mode = c.texture->channels == 1 ? kUiCoverage : kUiTexture;
    }
    glUniform1i(ui.mode, mode);
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT,
        reinterpret_cast<void*>(static_cast<uintptr_t>(c.first_index) * sizeof(uint32_t)));
    CountDraw(c.index_count / 3);
    stats->ui_quads += static_cast<int>(c.index_count / 6);
  }
  gl.Scissor(false);
  gl.Blend(false);
}

}  // namespace engine::render
