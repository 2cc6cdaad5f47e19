/*
 * Implements the chainable settings, the per-frame step and the integer tween. Each setting
 * changes one field and returns a shared pointer to the same tween, and Advance turns frame time
 * into eased progress for the virtual SetValue.
 */
#include "endless/tween/tween.h"

#include <algorithm>

namespace SimpleTween {

TweenPtr Tween::OnCompleted(SimpleTween::Callback cb) {
  callback = std::move(cb);
  // Gives null when no shared pointer owns the tween, where shared_from_this would throw.
  return weak_from_this().lock();
}

TweenPtr Tween::Delay(float d) {
  delay = d;
  return weak_from_this().lock();
}

TweenPtr Tween::Ease(Easing e) {
  ease = e;
  return weak_from_this().lock();
}

TweenPtr Tween::UseRealTime(bool b) {
  useRealTime = b;
  return weak_from_this().lock();
}

void Tween::Advance(float dt, float unscaled_dt) {
  if (useRealTime) dt = unscaled_dt;
  if (delay > 0.0f) {
    // The rest of a frame that ends the delay is not carried into the progress.
    delay -= dt;
    return;
  }
  // With duration 0.5 and dt 0.1, t grows by 0.2 a frame; the clamp stops an overshoot at exactly
  // 1.
  t = std::clamp(t + dt / duration, 0.0f, 1.0f);
  SetValue(ApplyEasing(ease, t));
}

TweenInt::TweenInt(Setter<int32_t> set, int32_t start, int32_t end, float run_time)
    : Tween(run_time),
      setter(std::move(set)),
      startVal(static_cast<float>(start)),
      endVal(static_cast<float>(end)) {
  if (setter) setter(start);
}

void TweenInt::SetValue(float blend) {
  if (setter) setter(static_cast<int32_t>(startVal * (1.0f - blend) + endVal * blend));
}

}  // namespace SimpleTween
