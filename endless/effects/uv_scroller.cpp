/*
 * Scrolls a renderer's texture by adding speed times frame time to an offset each frame.
 */
#include "endless/effects/uv_scroller.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {

namespace {
float Wrap01(float v) {
  // Rounding down makes negative speeds wrap as well: -0.25 becomes 0.75.
  return v - std::floor(v);
}
}  // namespace

void UVScroller::Reflect(engine::TypeBuilder<UVScroller>& t) {
  t.Field("xSpeed", &UVScroller::xSpeed);
  t.Field("ySpeed", &UVScroller::ySpeed);
  t.Property("x", &UVScroller::x);
  t.Property("y", &UVScroller::y);
}

void UVScroller::Start() {
  material = GetComponent<engine::render::MeshRenderer>();
  if (!material)
    engine::log::Warning("UVScroller on " + game_object()->Path() + " has no MeshRenderer");
}

void UVScroller::Update() {
  engine::render::MeshRenderer* renderer = material.get();
  if (!renderer) return;
  const float dt = engine().time().delta_time();
  // Wrapping at every step keeps the offset small, so a long session loses no float precision.
  x = Wrap01(x + dt * xSpeed);
  y = Wrap01(y + dt * ySpeed);
  renderer->set_texture_offset({x, y});
}

}  // namespace endless
