// GlRenderer's scene pass: a camera's clear, its visible meshes - each at the level of detail
// chosen for the frame, culled by layer, frustum and (low quality) reach, lit by the scene
// light with fog and the shadow map - the opaque ones front to back in instanced batches, then
// the sky gradient where they left the view empty, then the blended meshes back to front, then
// its sprites.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "engine/core/transform.h"
#include "engine/render/camera_math.h"
#include "engine/render/render_quality.h"

namespace engine::render {

void GlRenderer::Impl::DrawSceneInto(Engine& engine, Camera& cam, int w, int h,
                                     const RenderSettings& rs, const SceneLight& light,
                                     const Mat4& light_vp) {
  const Mat4 view = cam.view_matrix();
  const Mat4 proj = ProjectionMatrix(cam.projection(w, h));
  const Mat4 vp = proj * view;
  const Vec3 cam_pos = cam.transform()->position();
  // Low quality draws nothing beyond its reach, and the fog closes in to hide the edge. A mesh
  // wholly beyond the end of the fog would show as the fog's colour, which is what the sky
  // shows at the horizon: it is not drawn either.
  const bool low = GetRenderQuality(engine) == RenderQuality::kLow;
  const float reach = low ? (rs.fog ? std::min(rs.fog_end, kLowQualityReach) : kLowQualityReach)
                      : rs.fog ? rs.fog_end
                               : std::numeric_limits<float>::max();
  const float fog_end = low ? std::min(rs.fog_end, reach) : rs.fog_end;
  const float fog_start = low ? std::min(rs.fog_start, fog_end * 0.5f) : rs.fog_start;
  const Vec4 fog(fog_start, fog_end, rs.fog || low ? 1.0f : 0.0f, 0);

  gl.DepthMask(true);
  switch (cam.clear_flags) {
    case ClearFlags::kSkybox:
    case ClearFlags::kSolidColor: {
      Color bg = cam.clear_flags == ClearFlags::kSolidColor ? cam.background : rs.sky_horizon;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case ClearFlags::kDepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::kNothing:
      break;
  }

  BeginPass(RenderPass::kScene);
  // Visible meshes, opaque ones front to back, blended ones back to front.
  opaque.clear();
  blended.clear();
  Frustum frustum(vp);
  gl.ActiveUnit(0);  // where a texture upload binds it
  for (MeshRenderer* r : MeshRenderer::All(engine)) {
    if (!r->mesh || !r->is_active_and_enabled()) continue;
    if (!(cam.culling_mask & (1 << (r->game_object()->layer() & 31)))) continue;
    GpuMesh* g = MeshToDraw(*r);
    if (!g->count) continue;
    const Mat4& model = r->transform()->local_to_world();
    const float scale = MaxScale(model);
    Vec3 center = Vec3(model * Vec4(g->center, 1));
    if (!frustum.Sees(center, g->radius * scale)) continue;
    DrawItem item{r, g, model, glm::distance(center, cam_pos), 0};
    if (item.distance - g->radius * scale > reach) continue;
    if (r->texture) item.texture = TextureFor(r->texture.asset);
    (r->color.a < 0.999f ? blended : opaque).push_back(item);
  }
  gl.ForgetVertexArray();  // uploads bind the meshes' own
  gl.ForgetTextures();
  std::sort(opaque.begin(), opaque.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
  std::sort(blended.begin(), blended.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
  // The instances of a mesh and material go in one draw, the nearest group first.
  batches.clear();
  instances.clear();
  AddBatches(opaque, Grouping::kByMaterial);
  const size_t opaque_batches = batches.size();
  AddBatches(blended, Grouping::kNone);
  UploadInstances();

  gl.DepthTest(true);
  glDepthFunc(GL_LEQUAL);
  gl.CullFace(true);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the view's Z mirror turns outward faces clockwise on screen
  const Vec3 ground = light.ambient * 0.55f + Rgb(rs.sky_bottom) * 0.1f;
  const MeshProgram& m = mesh;
  gl.UseProgram(m.id);
  glUniformMatrix4fv(m.view_proj, 1, GL_FALSE, glm::value_ptr(vp));
  glUniformMatrix4fv(m.light_view_proj, 1, GL_FALSE, glm::value_ptr(light_vp));
  glUniform3fv(m.to_light, 1, glm::value_ptr(light.to_light));
  glUniform3fv(m.light_color, 1, glm::value_ptr(light.color));
  glUniform3fv(m.ambient_sky, 1, glm::value_ptr(light.ambient));
  glUniform3fv(m.ambient_ground, 1, glm::value_ptr(ground));
  glUniform3fv(m.camera_position, 1, glm::value_ptr(cam_pos));
  glUniform4fv(m.fog, 1, glm::value_ptr(fog));
  glUniform3fv(m.fog_color, 1, glm::value_ptr(Rgb(rs.fog_color)));
  glUniform2f(m.shadow_texel, 1.0f / kShadowSize, 1.0f / kShadowSize);
  glUniform1i(m.shadow_map, 1);
  glUniform1i(m.texture, 0);
  gl.BindTexture(1, light.shadows ? sampled_shadow_tex : no_shadow_tex);

  auto draw = [&](const Batch& b) {
    const BatchKey& k = b.key;
    gl.UseProgram(m.id);  // the sky's program comes between the opaque and blended meshes
    glUniform1f(m.use_vertex_color, k.vertex_colors ? 1.0f : 0.0f);
    glUniform1f(m.unlit, k.unlit ? 1.0f : 0.0f);
    glUniform1f(m.shadow_strength,
                light.shadows && k.receive_shadows ? light.shadow_strength : 0.0f);
    glUniform1f(m.use_texture, k.texture ? 1.0f : 0.0f);
    gl.BindTexture(0, k.texture ? k.texture : white_tex);
    DrawBatch(b);
  };
  gl.Blend(false);
  for (size_t i = 0; i < opaque_batches; ++i) draw(batches[i]);

  // The sky after the opaque meshes, at the far plane: only the pixels they left are shaded.
  if (cam.clear_flags == ClearFlags::kSkybox) {
    BeginPass(RenderPass::kSky);
    gl.DepthMask(false);
    gl.CullFace(false);
    gl.UseProgram(sky.id);
    glm::mat3 rot = glm::mat3_cast(cam.transform()->rotation());
    glUniformMatrix3fv(sky.camera_rotation, 1, GL_FALSE, glm::value_ptr(rot));
    if (cam.orthographic) {
      glUniform2f(sky.tan_half, 0, 0);
    } else {
      float ty = std::tan(math::Clamp(cam.field_of_view, 1, 179) * 0.5f * math::kDegToRad);
      glUniform2f(sky.tan_half, ty * w / std::max(h, 1), ty);
    }
    glUniform3fv(sky.top, 1, glm::value_ptr(Rgb(rs.sky_top)));
    glUniform3fv(sky.horizon, 1, glm::value_ptr(Rgb(rs.sky_horizon)));
    glUniform3fv(sky.bottom, 1, glm::value_ptr(Rgb(rs.sky_bottom)));
    glUniform3fv(sky.to_light, 1, glm::value_ptr(light.to_light));
    glUniform3fv(sky.sun_color, 1, glm::value_ptr(light.color));
    glUniform4fv(sky.fog, 1, glm::value_ptr(fog));
    glUniform3fv(sky.fog_color, 1, glm::value_ptr(Rgb(rs.fog_color)));
    gl.BindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    CountDraw(1);
    gl.DepthMask(true);
    BeginPass(RenderPass::kScene);
  }

  if (opaque_batches < batches.size()) {
    gl.CullFace(true);
    gl.Blend(true);
    gl.BlendFunc(BlendMode::kAlpha);
    gl.DepthMask(false);
    for (size_t i = opaque_batches; i < batches.size(); ++i) draw(batches[i]);
    gl.DepthMask(true);
  }
  DrawSprites(engine, cam, vp, rs, light);
}

}  // namespace engine::render
