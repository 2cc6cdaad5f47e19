// GlRenderer's shadow pass: a depth map from the scene light, placed round the first camera's
// view and snapped to whole texels, the instances of a mesh in one draw.
//
// The casters that stand still (scenery, the road, parked trucks) are drawn into a kept map
// that is redrawn only when it must: its window has moved by more than kKeptWindowSlack of
// its size (or the light changed), a caster drawn in it moved, changed its mesh or left, or
// another caster came to rest in its reach. Every frame draws the moving casters (trucks,
// wheels) into the frame's map over a copy of the kept one, so what they cast is never late;
// once the frame's map holds the whole kept map, only the rectangles the moving casters
// covered the frame before are copied back.
// A caster counts as standing still once its pose has held for kStillFrames frames. Each map
// is made only while it holds something: while no caster moves, the scene reads the kept map
// itself (the frame's is freed once none has moved for a while), and while none rests in the
// window, the frame's map is cleared and the moving casters drawn into it alone.
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/camera_math.h"
#include "engine/render/gl_renderer_impl.h"

namespace engine::render {
namespace {
constexpr float kKeptWindowSlack = 0.05f;
constexpr int kStillFrames = 30;

}  // namespace

void DefineShadowTexture(GLuint tex, int size, const uint16_t* depths) {
  // Depth textures with hardware comparison. 16 bits resolve the light's depth range (three
  // times the shadow distance, 240 m by default) to 4 mm, far finer than the receivers' bias;
  // 24 would take twice the memory (32 bits a texel in llvmpipe) and twice the copy of the
  // kept map each frame.
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, depths);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

namespace {

bool MakeShadowMap(GLuint& tex, GLuint& fbo) {
  glGenTextures(1, &tex);
  DefineShadowTexture(tex, kShadowSize, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}
}  // namespace

void GlRenderer::Impl::FreeShadowMap(GLuint& tex, GLuint& fbo) {
  if (!tex) return;
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  tex = fbo = 0;
}

bool GlRenderer::Impl::EnsureShadowMap(GLuint& tex, GLuint& fbo) {
  if (tex) return true;
  const bool complete = MakeShadowMap(tex, fbo);
  gl.ForgetFramebuffer(), gl.ForgetTextures();
  if (complete) return true;
  log::Error("render: a shadow map of " + std::to_string(kShadowSize) + "x" +
             std::to_string(kShadowSize) + " is incomplete; the scene is drawn without shadows");
  shadow_maps_failed = true;
  FreeShadowMap(shadow_tex, shadow_fbo);
  FreeShadowMap(kept_shadow_tex, kept_shadow_fbo);
  return false;
}

Mat4 GlRenderer::Impl::ShadowViewProjection(const Camera& first, const SceneLight& light,
                                            Vec3& focus) const {
  const Transform& ct = *first.transform();
  Vec3 fwd = ct.forward();
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : Vec3(0, 0, 1);
  const float extent = light.shadow_distance;
  focus = ct.position() + fwd * (extent * 0.35f);
  Mat4 light_vp = LightViewProjection(-light.to_light, focus, extent, extent * 3);
  // Snap to whole texels so edges do not crawl as the camera moves.
  Vec4 origin = light_vp * Vec4(0, 0, 0, 1);
  Vec2 texels = Vec2(origin) * (kShadowSize * 0.5f);
  Vec2 snapped = glm::round(texels);
  return glm::translate(Mat4(1), Vec3((snapped - texels) / (kShadowSize * 0.5f), 0)) * light_vp;
}

bool GlRenderer::Impl::SortCasters(Engine& engine, const Mat4& light_vp, bool count_frames) {
  Frustum frustum(light_vp);
  opaque.clear();
  moving.clear();
  bool holds = true;
  int kept_seen = 0;
  for (MeshRenderer* r : MeshRenderer::All(engine)) {
    if (!r->cast_shadows || !r->mesh || r->color.a < 0.5f || !r->is_active_and_enabled()) continue;
    MeshRenderer::ShadowState& s = r->shadow_state;
    const Mat4& model = r->transform()->local_to_world();
    if (count_frames) {
      if (model != s.pose) {
        s.pose = model;
        s.still_frames = 0;
      } else if (s.still_frames < kStillFrames) {
        ++s.still_frames;
      }
    }
    GpuMesh* g = MeshToDraw(*r);
    if (!g->count) continue;
    if (!frustum.Sees(Vec3(model * Vec4(g->center, 1)), g->radius * MaxScale(model))) continue;
    const bool still = s.still_frames >= kStillFrames;
    if (kept.valid && s.kept_in == kept.generation) {
      ++kept_seen;
      if (!still || s.mesh != g || s.mesh_version != g->version) holds = false;
    } else if (still) {
      holds = false;  // it has come to rest: the kept map takes it in
    }
    (still ? opaque : moving).push_back({r, g, model, 0, 0});
  }
  return holds && kept_seen == kept.casters;
}

void GlRenderer::Impl::DrawCasters(const std::vector<DrawItem>& casters) {
  gl.ForgetVertexArray();  // uploads bind the meshes' own
  batches.clear();
  instances.clear();
  AddBatches(casters, Grouping::kByMesh);
  UploadInstances();
  gl.UseProgram(shadow.id);
  for (const Batch& b : batches) DrawBatch(b);
}

void GlRenderer::Impl::CopyKeptShadows(const ShadowRect& r) {
  if (copy_image) {
    glCopyImageSubData(kept_shadow_tex, GL_TEXTURE_2D, 0, r.x, r.y, 0, shadow_tex, GL_TEXTURE_2D, 0,
                       r.x, r.y, 0, r.width, r.height, 1);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_shadow_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_fbo);
    glBlitFramebuffer(r.x, r.y, r.x + r.width, r.y + r.height, r.x, r.y, r.x + r.width,
                      r.y + r.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    gl.ForgetFramebuffer();
  }
  gl.CountChange();
}

ShadowRect GlRenderer::Impl::ShadowFootprint(const DrawItem& item) const {
  // The map spans kept.extent metres across; a caster covers at most its bounding sphere.
  const Vec4 c = kept.light_vp * (item.model * Vec4(item.mesh->center, 1));
  const float texels_per_metre = kShadowSize / kept.extent;
  const float radius = item.mesh->radius * MaxScale(item.model) * texels_per_metre + 2;
  const float cx = (c.x * 0.5f + 0.5f) * kShadowSize, cy = (c.y * 0.5f + 0.5f) * kShadowSize;
  const int x0 = std::clamp(static_cast<int>(std::floor(cx - radius)), 0, kShadowSize);
  const int y0 = std::clamp(static_cast<int>(std::floor(cy - radius)), 0, kShadowSize);
  const int x1 = std::clamp(static_cast<int>(std::ceil(cx + radius)), 0, kShadowSize);
  const int y1 = std::clamp(static_cast<int>(std::ceil(cy + radius)), 0, kShadowSize);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool GlRenderer::Impl::DrawShadows(Engine& engine, const Camera& first, const SceneLight& light,
                                   Mat4& light_vp) {
  if (shadow_maps_failed) return false;
  BeginPass(RenderPass::kShadow);
  shadows_used = frame;
  Vec3 focus;
  const Mat4 wanted = ShadowViewProjection(first, light, focus);
  const float extent = light.shadow_distance;
  const bool window_holds = kept.valid && kept.to_light == light.to_light &&
                            kept.extent == extent &&
                            glm::distance(kept.focus, focus) <= extent * kKeptWindowSlack;
  const bool kept_holds = SortCasters(engine, window_holds ? kept.light_vp : wanted, true);
  const bool redrawn = !window_holds || !kept_holds;
  if (redrawn && window_holds) SortCasters(engine, wanted, false);  // round the new window
  // Each map is made only while it holds something: the kept one while casters rest in its
  // window, the frame's while some move.
  if (redrawn && !opaque.empty() && !EnsureShadowMap(kept_shadow_tex, kept_shadow_fbo))
    return false;
  if (!moving.empty() && !EnsureShadowMap(shadow_tex, shadow_fbo)) return false;

  glViewport(0, 0, kShadowSize, kShadowSize);
  gl.Scissor(false);
  gl.DepthMask(true);
  gl.DepthTest(true);
  glDepthFunc(GL_LEQUAL);
  gl.Blend(false);
  gl.CullFace(false);  // thin pieces and open meshes cast from both sides
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  if (redrawn) {
    kept.generation = kept.generation + 1 ? kept.generation + 1 : 1;
    for (const DrawItem& item : opaque) {
      MeshRenderer::ShadowState& s = item.renderer->shadow_state;
      s.kept_in = kept.generation;
      s.mesh = item.mesh;
      s.mesh_version = item.mesh->version;
    }
    kept.valid = true;
    kept.light_vp = wanted;
    kept.focus = focus;
    kept.to_light = light.to_light;
    kept.extent = extent;
    kept.casters = static_cast<int>(opaque.size());
  }
  gl.UseProgram(shadow.id);
  glUniformMatrix4fv(shadow.view_proj, 1, GL_FALSE, glm::value_ptr(kept.light_vp));
  if (redrawn) {
    if (opaque.empty()) {
      FreeShadowMap(kept_shadow_tex, kept_shadow_fbo);
    } else {
      gl.BindFramebuffer(kept_shadow_fbo);
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawCasters(opaque);
    }
    frame_map_filled = false;  // what the frame's map copied is gone
  }
  const bool has_kept = kept.casters > 0;
  if (!moving.empty()) {
    frame_map_used = frame;
    if (!has_kept) {
      gl.BindFramebuffer(shadow_fbo);
      glClear(GL_DEPTH_BUFFER_BIT);
      frame_map_filled = false;
    } else if (!frame_map_filled) {
      CopyKeptShadows({0, 0, kShadowSize, kShadowSize});
      frame_map_filled = true;
    } else {
      for (const ShadowRect& r : moving_footprints)
        if (r.width > 0 && r.height > 0) CopyKeptShadows(r);
    }
    moving_footprints.clear();
    for (const DrawItem& item : moving) moving_footprints.push_back(ShadowFootprint(item));
    gl.BindFramebuffer(shadow_fbo);
    DrawCasters(moving);
  }
  // With nothing drawn over it, the scene reads the kept map as it stands (the frame's map
  // keeps what it held, and the footprints to restore in it).
  sampled_shadow_tex = !moving.empty() ? shadow_tex : kept_shadow_tex;
  glDisable(GL_POLYGON_OFFSET_FILL);
  gl.BindFramebuffer(0);
  light_vp = kept.light_vp;
  return sampled_shadow_tex != 0;  // no caster in reach: no shadows to draw
}

}  // namespace engine::render
