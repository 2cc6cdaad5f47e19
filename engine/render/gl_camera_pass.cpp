// GlRenderer's camera pass: one camera's rectangle of the window, drawn directly or through
// offscreen targets - the reduced view (low render quality, automatic scale), MSAA, and the
// image effects in order (motion blur, blur, FXAA) before the copy to the window.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/render_quality.h"

namespace engine::render {

void GlRenderer::Impl::DrawCamera(Engine& engine, Camera& cam, int screen_w, int screen_h,
                                  const RenderSettings& rs, const SceneLight& light,
                                  const Mat4& light_vp) {
  int rect[4];
  cam.PixelRect(screen_w, screen_h, rect);
  const int w = rect[2], h = rect[3];
  GameObject* obj = cam.game_object();
  auto* aa = obj->GetComponent<Antialiasing>();
  auto* blur_fx = obj->GetComponent<BlurEffect>();
  auto* motion_fx = obj->GetComponent<MotionBlurEffect>();
  const bool high = GetRenderQuality(engine) == RenderQuality::kHigh;
  const bool use_msaa = high && aa && aa->enabled() && aa->mode == AntialiasingMode::kMsaa;
  // An effect's program is linked when a view first needs it; one that does not link is left
  // out, and every offscreen view ends in the copy to the window (by the UI program).
  const bool use_fxaa =
      high && aa && aa->enabled() && aa->mode == AntialiasingMode::kFxaa && EnsurePost(fxaa);
  const bool use_blur =
      high && blur_fx && blur_fx->enabled() && blur_fx->radius > 0 && EnsurePost(blur);
  const bool use_motion = high && motion_fx && motion_fx->enabled() &&
                          glm::length(motion_fx->preview_scale * motion_fx->strength) > 1e-5f &&
                          EnsurePost(motion);
  const bool offscreen = use_msaa || use_fxaa || use_blur || use_motion;
  const bool keeps_colour =
      cam.clear_flags == ClearFlags::kDepthOnly || cam.clear_flags == ClearFlags::kNothing;

  // The low quality's reduced view and the automatic scale: fewer pixels to shade.
  // Never under half the size: the automatic scale goes no further over the low quality's.
  const float scale =
      high ? view_scale : std::max(std::min(0.5f, kLowQualityScale), kLowQualityScale * view_scale);
  if (scale < 0.999f && !keeps_colour && !offscreen) {
    // The view at a reduced size, stretched over its rectangle. It is drawn into a corner of
    // that rectangle of the window itself, not into a target of its own, for which llvmpipe
    // would compile every scene program again (several MB while they compile, in the middle
    // of a race); the corner is copied out (colour only), then stretched.
    const int sw = std::max(1, static_cast<int>(w * scale));
    const int sh = std::max(1, static_cast<int>(h * scale));
    gl.BindFramebuffer(0);
    glViewport(rect[0], rect[1], sw, sh);
    // A view over the whole window clears all of it (the stretched copy covers it): a clear
    // within a scissor box is drawn, by a shader of its own.
    const bool whole = rect[0] == 0 && rect[1] == 0 && w == screen_w && h == screen_h;
    gl.Scissor(!whole);
    if (!whole) glScissor(rect[0], rect[1], sw, sh);
    DrawSceneInto(engine, cam, sw, sh, rs, light, light_vp);
    BeginPass(RenderPass::kEffects);
    EnsureTarget(targets[0], sw, sh, 0, false);
    gl.ForgetFramebuffer(), gl.ForgetTextures();  // a new target binds its own
    gl.Scissor(false);                            // it would clip the copy too
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets[0].fbo);
    glBlitFramebuffer(rect[0], rect[1], rect[0] + sw, rect[1] + sh, 0, 0, sw, sh,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.BindFramebuffer(0);
    glViewport(rect[0], rect[1], w, h);
    CopyToViewport(targets[0].color);
    return;
  }

  if (!offscreen) {
    gl.BindFramebuffer(0);
    glViewport(rect[0], rect[1], w, h);
    gl.Scissor(true);
    glScissor(rect[0], rect[1], w, h);
    DrawSceneInto(engine, cam, w, h, rs, light, light_vp);
    gl.Scissor(false);
    return;
  }

  EnsureTarget(targets[0], w, h, 0);
  gl.ForgetFramebuffer(), gl.ForgetTextures();  // a new target binds its own
  if (use_msaa) {
    int samples = aa->msaa_samples <= 2 ? 2 : (aa->msaa_samples <= 4 ? 4 : 8);
    GLint max_samples = 4;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    EnsureTarget(msaa, w, h, std::min(samples, static_cast<int>(max_samples)));
    gl.ForgetFramebuffer(), gl.ForgetTextures();
    gl.BindFramebuffer(msaa.fbo);
  } else {
    gl.BindFramebuffer(targets[0].fbo);
    if (keeps_colour) {
      // Start from what earlier cameras drew in this rectangle.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glBlitFramebuffer(rect[0], rect[1], rect[0] + w, rect[1] + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      gl.ForgetFramebuffer();
      gl.BindFramebuffer(targets[0].fbo);
    }
  }
  glViewport(0, 0, w, h);
  gl.Scissor(false);
  DrawSceneInto(engine, cam, w, h, rs, light, light_vp);
  BeginPass(RenderPass::kEffects);
  if (use_msaa) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets[0].fbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl.ForgetFramebuffer();
  }

  gl.DepthTest(false);
  gl.Blend(false);
  gl.CullFace(false);
  int src = 0;
  auto pass = [&](const PostProgram& p, auto&& set_uniforms) {
    EnsureTarget(targets[1 - src], w, h, 0);
    gl.ForgetFramebuffer(), gl.ForgetTextures();
    gl.BindFramebuffer(targets[1 - src].fbo);
    glViewport(0, 0, w, h);
    gl.UseProgram(p.id);
    set_uniforms();
    Fullscreen(p, targets[src].color);
    src = 1 - src;
  };
  if (use_motion) {
    pass(motion, [&] {
      const Vec3 scale = motion_fx->preview_scale * motion_fx->strength;
      glUniform3fv(motion.scale, 1, glm::value_ptr(scale));
      glUniform1i(motion.samples, std::clamp(motion_fx->samples, 2, 16));
    });
  }
  GLuint result = targets[src].color;
  if (use_blur) {
    // The blur runs at half size, a quarter of the pixels: its passes were the costliest part
    // of a frame on a software rasteriser, and the result is soft anyway. The taps keep their
    // screen distance, so the blur looks the same; the final copy scales it back up.
    const int bw = std::max(1, w / 2), bh = std::max(1, h / 2);
    int dst = 0;
    auto half_pass = [&](float dx, float dy) {
      EnsureTarget(half[dst], bw, bh, 0);
      gl.ForgetFramebuffer(), gl.ForgetTextures();
      gl.BindFramebuffer(half[dst].fbo);
      glViewport(0, 0, bw, bh);
      gl.UseProgram(blur.id);
      glUniform2f(blur.step, dx, dy);
      Fullscreen(blur, result);
      result = half[dst].color;
      dst = 1 - dst;
    };
    int passes = std::clamp(blur_fx->passes, 1, 4);
    for (int i = 0; i < passes; ++i) {
      float r = blur_fx->radius * (1.0f + i * 0.5f);
      half_pass(r / w, 0);
      half_pass(0, r / h);
    }
  } else if (use_fxaa) {
    // A blurred image has no jagged edges to smooth.
    pass(fxaa, [&] { glUniform2f(fxaa.texel, 1.0f / w, 1.0f / h); });
    result = targets[src].color;
  }

  gl.BindFramebuffer(0);
  glViewport(rect[0], rect[1], w, h);
  CopyToViewport(result);
}

}  // namespace engine::render
