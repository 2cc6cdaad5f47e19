/*
 * Maps a tween's linear progress to its eased value with one fixed polynomial per curve, the kick
 * being joined from two.
 */
#include "endless/tween/easing.h"

namespace SimpleTween {

namespace {
// The kick's peak, as a share of the duration.
constexpr float kKickPeak = 0.3f;
}  // namespace

float ApplyEasing(Easing ease, float t) {
  switch (ease) {
    case Easing::EaseLinear:
      return t;
    case Easing::EaseIn:
      return t * t * t;
    case Easing::EaseOut: {
      const float v = 1.0f - t;
      return 1.0f - v * v * v;
    }
    case Easing::EaseInOut:
      return t * t * (3.0f - 2.0f * t);
    case Easing::EaseInBack:
      // Halfway, 0.25 * (1.35 - 1.7) gives -0.0875.
      return t * t * (2.7f * t - 1.7f);
    case Easing::EaseOutBack: {
      const float u = t - 1.0f;
      return u * u * (2.7f * u + 1.7f) + 1.0f;
    }
    case Easing::EaseKick: {
      // At t = 0.15, v is 0.5 and the result 0.875; at t = 0.65, w is 0.5 and the result 0.5.
      if (t < kKickPeak) {
        const float v = 1.0f - t / kKickPeak;
        return 1.0f - v * v * v;
      }
      const float w = (t - kKickPeak) / (1.0f - kKickPeak);
      return 1.0f - w * w * (3.0f - 2.0f * w);
    }
  }
  return t;
}

}  // namespace SimpleTween
