/*
 * Places UI objects inside their parents in y-up pixels, and keeps a per-engine count of structure
 * changes. CanvasFrame gives the root frame; each ChildFrame then builds on its parent's result,
 * so local scales multiply downwards while canvas_scale passes through unchanged.
 */
#include "engine/ui/layout.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {
namespace {
struct StructureCounter {
  uint64_t version = 1;
};
}  // namespace

void BumpStructureVersion(Engine& engine) { ++engine.Own<StructureCounter>().version; }

// Before the first bump there may be no counter; 1 matches its starting value.
uint64_t StructureVersion(const Engine& engine) {
  const StructureCounter* counter = engine.FindOwn<StructureCounter>();
  return counter ? counter->version : 1;
}

float CanvasScaleFactor(const Canvas& canvas, const Screen& screen) {
  if (canvas.scale_mode == CanvasScaleMode::kConstantPixelSize)
    return canvas.scale_factor > 0 ? canvas.scale_factor : 1.0f;
  const Vec2 ref = canvas.reference_resolution;
  if (ref.x <= 0 || ref.y <= 0 || screen.width <= 0 || screen.height <= 0) return 1.0f;
  // Blend in log space, so a screen twice as wide and half as tall as the reference
  // scales by 1 at match 0.5.
  const float m = math::Clamp01(canvas.match_width_or_height);
  // At twice the reference width and equal height, lw is 1 and lh 0, so match 0.5 gives 2^0.5,
  // about 1.41.
  const float lw = std::log2(screen.width / ref.x), lh = std::log2(screen.height / ref.y);
  return std::exp2(lw + (lh - lw) * m);
}

NodeFrame CanvasFrame(const Canvas& canvas, const Screen& screen) {
  const float s = CanvasScaleFactor(canvas, screen);
  return {{0, 0}, {static_cast<float>(screen.width), static_cast<float>(screen.height)}, {s, s}, s};
}

NodeFrame ChildFrame(const NodeFrame& parent, const RectTransform& rect, Vec2 local_scale) {
  const Vec2 a0 = parent.min + rect.anchor_min * parent.size;
  const Vec2 a1 = parent.min + rect.anchor_max * parent.size;
  const Vec2 size = (a1 - a0) + rect.size_delta * parent.scale;
  const Vec2 pivot_at = a0 + (a1 - a0) * rect.pivot + rect.anchored_position * parent.scale;
  NodeFrame f;
  f.size = size * local_scale;
  // Scaling keeps the pivot point fixed: 100 pixels at local scale 2, pivot 0.5 at x 200, spans
  // 100 to 300.
  f.min = pivot_at - f.size * rect.pivot;
  f.scale = parent.scale * local_scale;
  f.canvas_scale = parent.canvas_scale;
  return f;
}

}  // namespace engine::ui
