// GlRenderer's overlay pass: the UI draw lists over the whole window, in order, with their
// clip rectangles and textures (coverage atlas, colour images or none).
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cstdint>

namespace engine::render {

void GlRenderer::Impl::DrawOverlay(int w, int h, const std::vector<const ui::DrawList*>& lists) {
  bool any = false;
  for (const ui::DrawList* l : lists) any |= l && !l->commands.empty();
  if (!any) return;
  BeginPass(RenderPass::kUi);
  gl.BindFramebuffer(0);
  glViewport(0, 0, w, h);
  gl.DepthTest(false);
  gl.CullFace(false);
  gl.Blend(true);
  gl.BlendFunc(BlendMode::kAlpha);
  gl.UseProgram(ui.id);
  glUniform2f(ui.screen, static_cast<float>(w), static_cast<float>(h));
  glUniform1i(ui.texture, 0);
  gl.BindVertexArray(ui_vao);
  glBindBuffer(GL_ARRAY_BUFFER, ui_vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo);
  for (const ui::DrawList* l : lists) {
    if (!l || l->commands.empty() || l->vertices.empty()) continue;
    size_t vbytes = l->vertices.size() * sizeof(ui::UiVertex);
    size_t ibytes = l->indices.size() * sizeof(uint32_t);
    if (vbytes > ui_vbo_capacity) {
      ui_vbo_capacity = std::max(vbytes, ui_vbo_capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_capacity), nullptr,
                   GL_STREAM_DRAW);
    }
    if (ibytes > ui_ibo_capacity) {
      ui_ibo_capacity = std::max(ibytes, ui_ibo_capacity * 2);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_ibo_capacity), nullptr,
                   GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), l->vertices.data());
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), l->indices.data());
    for (const ui::DrawCommand& c : l->commands) {
      if (c.index_count == 0 || c.first_index + c.index_count > l->indices.size()) continue;
      if (c.clip.z > 0 && c.clip.w > 0) {
        gl.Scissor(true);
        glScissor(static_cast<GLint>(c.clip.x), static_cast<GLint>(h - (c.clip.y + c.clip.w)),
                  static_cast<GLsizei>(c.clip.z), static_cast<GLsizei>(c.clip.w));
      } else {
        gl.Scissor(false);
      }
      int mode = 0;
      if (c.texture) {
        gl.ActiveUnit(0);  // where an upload binds it
        gl.BindTexture(0, ImageFor(c.texture));
        mode = c.texture->channels == 1 ? 2 : 1;
      }
      glUniform1i(ui.mode, mode);
      glDrawElements(
          GL_TRIANGLES, static_cast<GLsizei>(c.index_count), GL_UNSIGNED_INT,
          reinterpret_cast<void*>(static_cast<uintptr_t>(c.first_index) * sizeof(uint32_t)));
      CountDraw(c.index_count / 3);
      stats->ui_quads += static_cast<int>(c.index_count / 6);
    }
  }
  gl.Scissor(false);
  gl.Blend(false);
}

}  // namespace engine::render
