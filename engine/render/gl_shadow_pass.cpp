// GlRenderer's shadow pass: one depth map per frame from the scene light, placed round the
// first camera's view and snapped to whole texels, drawn from every shadow-casting mesh in
// its reach, the instances of a mesh in one draw.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/transform.h"
#include "engine/render/camera_math.h"

namespace engine::render {

Mat4 GlRenderer::Impl::ShadowViewProjection(const Camera& first, const SceneLight& light) const {
  const Transform& ct = *first.transform();
  Vec3 fwd = ct.forward();
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
  const float extent = light.shadow_distance;
  Vec3 focus = ct.position() + fwd * (extent * 0.35f);
  Mat4 light_vp = LightViewProjection(-light.to_light, focus, extent, extent * 3);
  // Snap to whole texels so edges do not crawl as the camera moves.
  Vec4 origin = light_vp * Vec4(0, 0, 0, 1);
  Vec2 texels = Vec2(origin) * (kShadowSize * 0.5f);
  Vec2 snapped = glm::round(texels);
  return glm::translate(Mat4(1), Vec3((snapped - texels) / (kShadowSize * 0.5f), 0)) * light_vp;
}

void GlRenderer::Impl::DrawShadows(Engine& engine, const SceneLight&, const Mat4& light_vp) {
  BeginPass(RenderPass::kShadow);
  gl.BindFramebuffer(shadow_fbo);
  glViewport(0, 0, kShadowSize, kShadowSize);
  gl.Scissor(false);
  gl.DepthMask(true);
  glClear(GL_DEPTH_BUFFER_BIT);
  gl.DepthTest(true);
  glDepthFunc(GL_LEQUAL);
  gl.Blend(false);
  gl.CullFace(false);  // thin pieces and open meshes cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  for (const ShadowProgram* s : {&shadow_once, &shadow}) {
    gl.UseProgram(s->id);
    glUniformMatrix4fv(s->view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
  }
  Frustum frustum(light_vp);
  opaque.clear();
  for (MeshRenderer* r : MeshRenderer::All(engine)) {
    if (!r->cast_shadows || !r->mesh || r->color.a < 0.5f || !r->is_active_and_enabled()) continue;
    GpuMesh* g = MeshToDraw(*r);
    if (!g->count) continue;
    const Mat4& model = r->transform()->local_to_world();
    const float scale = MaxScale(model);
    if (!frustum.Sees(Vec3(model * Vec4(g->center, 1)), g->radius * scale)) continue;
    opaque.push_back({r, g, model, 0, 0});
  }
  gl.ForgetVertexArray();  // uploads bind the meshes' own
  batches.clear();
  instance_bytes.clear();
  AddBatches(opaque, Grouping::kByMesh);
  UploadInstances();
  for (const Batch& b : batches) {
    if (b.count > 1) {
      gl.UseProgram(shadow.id);
      DrawBatch(b);
      continue;
    }
    gl.UseProgram(shadow_once.id);
    const auto& inst = *reinterpret_cast<const GpuInstance*>(instance_bytes.data() + b.offset);
    glUniformMatrix4fv(shadow_once.model, 1, GL_FALSE, inst.model);
    gl.BindVertexArray(b.key.mesh->vao);
    glDrawElements(GL_TRIANGLES, b.key.mesh->count, GL_UNSIGNED_INT, nullptr);
    CountDraw(b.key.mesh->count / 3);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  gl.BindFramebuffer(0);
}

}  // namespace engine::render
