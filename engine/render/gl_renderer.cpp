/*
 * Runs a frame from start to finish and keeps its counters. Render resets the stats, picks
 * settings, light and cameras, chooses level-of-detail meshes, then has the shadow, camera and
 * overlay passes draw through the shared Impl. BeginPass steers draw counts, state changes and
 * fragment queries to one pass until the next call; EndPasses closes the last query. Init must
 * succeed before Render, and the destructor needs the same context current.
 */
#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/core/transform.h"
#include "engine/render/gl_renderer_impl.h"
#include "engine/render/lod.h"
#include "engine/render/render_quality.h"

namespace engine::render {

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  if (!impl_->empty_vao) return;  // never initialised: no context to free from
  Impl& d = *impl_;
  for (auto& [k, m] : d.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : d.textures) glDeleteTextures(1, &t.id);
  for (auto& [k, t] : d.images) glDeleteTextures(1, &t.id);
  for (Target* t : {&d.targets[0], &d.targets[1], &d.half[0], &d.half[1], &d.msaa})
    d.FreeTarget(*t);
  // An effect program that was never linked still has id 0, which glDeleteProgram ignores.
  for (GLuint p : {d.mesh.id, d.shadow.id, d.sky.id, d.ui.id, d.blur.id, d.motion.id, d.fxaa.id})
    glDeleteProgram(p);
  d.FreeShadowMap(d.shadow_tex, d.shadow_fbo);
  d.FreeShadowMap(d.kept_shadow_tex, d.kept_shadow_fbo);
  glDeleteTextures(1, &d.white_tex);
  glDeleteTextures(1, &d.no_shadow_tex);
  if (d.query_open) glEndQuery(GL_SAMPLES_PASSED);
  // A query is put in its pending slot when it begins, so the one just ended is here too; moving
  // them all to free_queries lets one call delete used and unused ids.
  for (auto& frame : d.pending_queries)
    for (const Impl::PixelQuery& q : frame) d.free_queries.push_back(q.id);
  if (!d.free_queries.empty())
    glDeleteQueries(static_cast<GLsizei>(d.free_queries.size()), d.free_queries.data());
  GLuint vaos[4] = {d.empty_vao, d.sprite_vao, d.ui_vao, d.copy_vao};
  glDeleteVertexArrays(4, vaos);
  GLuint buffers[4] = {d.sprite_vbo, d.ui_vbo, d.ui_ibo, d.copy_vbo};
  glDeleteBuffers(4, buffers);
  glDeleteBuffers(1, &d.instance_vbo);
}

bool GlRenderer::Init(bool gles, std::string& error) {
  impl_->gles = gles;
  return impl_->Init(error);
}

// Call after Init, which sets the gles flag read here.
void GlRenderer::set_count_pixels(bool on) {
  // OpenGL ES 3.0 has no fragment counts, only "any fragment drawn".
  impl_->count_pixels = on && !impl_->gles;
}

void GlRenderer::set_view_scale(float scale) {
  impl_->view_scale = std::clamp(scale, 0.1f, 1.0f);
}

const char* RenderPassName(RenderPass pass) {
  static const char* const kNames[kRenderPassCount] = {"shadow", "scene", "sky", "effects", "ui"};
  return kNames[static_cast<int>(pass)];
}

// Needs `stats` set for this frame. OpenGL allows one active GL_SAMPLES_PASSED query at a time, so
// the open one ends before the next begins. A pass begun twice in a frame gets two queries, which
// CollectPixelCounts adds up.
void GlRenderer::Impl::BeginPass(RenderPass p) {
  pass = p;
  gl.set_counter(&stats->pass(p).state_changes);
  if (!count_pixels) return;
  if (query_open) glEndQuery(GL_SAMPLES_PASSED);
  GLuint id = 0;
  if (free_queries.empty()) {
    glGenQueries(1, &id);
  } else {
    id = free_queries.back();
    free_queries.pop_back();
  }
  glBeginQuery(GL_SAMPLES_PASSED, id);
  query_open = true;
  pending_queries[frame % kPixelLag].push_back({id, p});
}

void GlRenderer::Impl::EndPasses() {
  if (query_open) glEndQuery(GL_SAMPLES_PASSED);
  query_open = false;
}

// Must run after `frame` advances and before the frame's first BeginPass, which refills the same
// slot. With a lag of 3, frame 7 reads slot 1, filled in frame 4. Passes with no query in that
// frame get 0; an empty slot leaves the previous counts standing.
void GlRenderer::Impl::CollectPixelCounts() {
  std::vector<PixelQuery>& due = pending_queries[frame % kPixelLag];
  if (!due.empty()) {
    int64_t sums[kRenderPassCount] = {0, 0, 0, 0, 0};
    bool seen[kRenderPassCount] = {false, false, false, false, false};
    for (const PixelQuery& q : due) {
      GLuint n = 0;
      glGetQueryObjectuiv(q.id, GL_QUERY_RESULT, &n);
      sums[static_cast<int>(q.pass)] += n;
      seen[static_cast<int>(q.pass)] = true;
      free_queries.push_back(q.id);
    }
    due.clear();
    for (int i = 0; i < kRenderPassCount; ++i) pixels[i] = seen[i] ? sums[i] : 0;
  }
  // While counting is off the stats say -1, which tells "not counted" from a pass that drew 0
  // fragments.
  for (int i = 0; i < kRenderPassCount; ++i)
    stats->passes[i].pixels = count_pixels ? pixels[i] : -1;
}

// Measures to the surface of the bounding sphere, not its centre: a centre 50 units away with
// radius 2 and scale 3 gives 44, and an eye inside gives 0. The full mesh is uploaded even when
// the simpler one is drawn, since its GPU copy holds the bounds. The previous choice is an input
// to the new one.
void GlRenderer::Impl::ChooseLods(Engine& engine, const Vec3& eye) {
  for (MeshRenderer* r : MeshRenderer::All(engine)) {
    if (!r->lod_mesh || r->lod_distance <= 0 || !r->mesh || !r->is_active_and_enabled()) continue;
    const GpuMesh* g = Upload(r->mesh.asset, static_cast<bool>(r->texture));
    const Mat4& model = r->transform()->local_to_world();
    const float distance = std::max(
        0.0f, glm::distance(Vec3(model * Vec4(g->center, 1)), eye) - g->radius * MaxScale(model));
    r->drew_lod_mesh = DrawsLodMesh(r->drew_lod_mesh, distance, r->lod_distance);
  }
}

// ChooseLods skips renderers without a simpler mesh or distance and leaves their flag as it was,
// so both are checked again here.
GpuMesh* GlRenderer::Impl::MeshToDraw(const MeshRenderer& r) {
  const bool lod = r.drew_lod_mesh && r.lod_mesh && r.lod_distance > 0;
  return Upload(lod ? r.lod_mesh.asset : r.mesh.asset, static_cast<bool>(r.texture));
}

void GlRenderer::Render(Engine& engine, int width, int height,
                        const std::vector<const ui::DrawList*>& overlay) {
  Impl& d = *impl_;
  stats_ = {};
  d.stats = &stats_;
  ++d.frame;
  d.gl.Forget();
  d.CollectPixelCounts();
  // Evict frees targets idle for over 300 frames; checked every 120 frames, one goes 301 to 420
  // frames after its last use.
  if (d.frame % 120 == 0) d.Evict();

  // Scene-wide settings: the first active RenderSettings and Light of this engine.
  static const RenderSettings kDefaultSettings;
  const RenderSettings* rs = &kDefaultSettings;
  for (RenderSettings* s : RenderSettings::All(engine))
    if (s->is_active_and_enabled()) {
      rs = s;
      break;
    }
  // Stands in when no Light is active, and casts shadows itself.
  SceneLight light{glm::normalize(Vec3(0.4f, 0.8f, -0.45f)),
                   Vec3(1, 0.96f, 0.88f),
                   Vec3(0.45f, 0.5f, 0.6f),
                   true,
                   0.55f,
                   80};
  for (Light* l : Light::All(engine))
    if (l->is_active_and_enabled()) {
      // A light shines along its forward axis while shading wants the way back to it: forward (0,
      // -1, 0) gives (0, 1, 0).
      light.to_light = -glm::normalize(l->transform()->forward());
      light.color = Rgb(l->color) * l->intensity;
      light.ambient = Rgb(l->ambient);
      light.shadows = l->shadows && l->shadow_strength > 0;
      light.shadow_strength = math::Clamp01(l->shadow_strength);
      light.shadow_distance = std::max(5.0f, l->shadow_distance);
      break;
    }

  d.cameras.clear();
  for (Camera* c : Camera::All(engine))
    if (c->is_active_and_enabled()) d.cameras.push_back(c);
  // Stable, so cameras of equal depth keep their listed order from frame to frame. The front one,
  // of lowest depth, also decides the mesh detail and the shadow window for all the others.
  std::stable_sort(d.cameras.begin(), d.cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  stats_.cameras = static_cast<int>(d.cameras.size());
  if (!d.cameras.empty()) d.ChooseLods(engine, d.cameras.front()->transform()->position());

  d.BeginPass(RenderPass::kScene);
  d.gl.BindFramebuffer(0);
  glViewport(0, 0, width, height);
  // glClear obeys the scissor, depth mask and colour mask, so all three are opened first;
  // otherwise parts of the last frame could stay.
  d.gl.Scissor(false);
  d.gl.DepthMask(true);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.06f, 0.07f, 0.08f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // One shadow map per frame, placed round the first camera's view.
  Mat4 light_vp(1.0f);
  if (GetRenderQuality(engine) == RenderQuality::kLow) light.shadows = false;
  // The order of the tests matters: front() is reached only when a camera exists, and DrawShadows
  // only when shadows are wanted. If it fails, the cameras draw unshadowed.
  if (d.cameras.empty() || !light.shadows ||
      !d.DrawShadows(engine, *d.cameras.front(), light, light_vp))
    light.shadows = false;

  for (Camera* cam : d.cameras) d.DrawCamera(engine, *cam, width, height, *rs, light, light_vp);

  d.DrawOverlay(width, height, overlay);
  d.EndPasses();
  d.gl.BindVertexArray(0);
  d.gl.UseProgram(0);
  stats_.shadow_maps = (d.shadow_tex ? 1 : 0) + (d.kept_shadow_tex ? 1 : 0);
  stats_.shadow_map_size = stats_.shadow_maps ? kShadowSize : 0;
  // Totals are summed once all passes have counted; pixels stay per pass.
  for (const PassStats& p : stats_.passes) {
    stats_.draw_calls += p.draw_calls;
    stats_.triangles += p.triangles;
    stats_.state_changes += p.state_changes;
  }
}

bool GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // OpenGL returns the bottom row first, so rows are swapped: with height 3, output row 0 comes
  // from raw row 2. A failed read returns earlier and leaves `rgba` untouched.
  for (int y = 0; y < height; ++y)
    std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row,
                &rgba[static_cast<size_t>(y) * row]);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
  return true;
}

}  // namespace engine::render
