// FrameStats: counters of one drawn frame, for tests, benchmarks, the F3 overlay and the
// --stats line, in total and per pass of the renderer.
#pragma once

#include <cstdint>

namespace engine::render {

// The passes a frame is counted in: the shadow map, the cameras' meshes with their trails
// and particles, the sky, the offscreen image effects (with the low-quality view's scale-up)
// and the UI overlay.
enum class RenderPass { kShadow, kScene, kSky, kEffects, kUi };
inline constexpr int kRenderPassCount = 5;
// "shadow", "scene", "sky", "effects", "ui".
const char* RenderPassName(RenderPass pass);

struct PassStats {
  int draw_calls = 0;
  int64_t triangles = 0;
  int state_changes = 0;  // programs, buffers, textures, targets and switches set
  int64_t pixels = -1;    // fragments drawn, counted a few frames late; -1 when not counted
};

struct FrameStats {
  int cameras = 0;     // cameras drawn
  int draw_calls = 0;  // every pass's together
  int64_t triangles = 0;
  int state_changes = 0;
  int ui_quads = 0;
  int shadow_maps = 0;      // shadow maps held after the frame: 0, 1 (nothing moved) or 2
  int shadow_map_size = 0;  // their texels across
  PassStats passes[kRenderPassCount];

  PassStats& pass(RenderPass p) { return passes[static_cast<int>(p)]; }
  const PassStats& pass(RenderPass p) const { return passes[static_cast<int>(p)]; }
};

}  // namespace engine::render
