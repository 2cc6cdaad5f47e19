// Easing: the curves a tween applies to its linear progress t in [0, 1].
//
//   EaseLinear   t
//   EaseIn       t^3
//   EaseOut      1 - (1 - t)^3                       (the default of every tween)
//   EaseInOut    3t^2 - 2t^3
//   EaseInBack   t^2 (2.7t - 1.7)                    dips below 0 before rising
//   EaseOutBack  u^2 (2.7u + 1.7) + 1, u = t - 1     overshoots 1 before settling
//   EaseKick     rises to 1 at t = 0.3, back to 0 at t = 1, so a kicked value ends at its start
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/field_codec.h"

namespace SimpleTween {

enum class Easing : int32_t {
  EaseLinear = 0,
  EaseIn = 1,
  EaseOut = 2,
  EaseInOut = 3,
  EaseInBack = 4,
  EaseOutBack = 5,
  EaseKick = 6,
};

// The eased value of progress `t` (t in [0, 1]); a value outside the enumeration eases
// linearly.
float ApplyEasing(Easing ease, float t);

}  // namespace SimpleTween

template <>
struct engine::EnumTraits<SimpleTween::Easing> {
  static constexpr std::array<std::string_view, 7> kNames{
      "EaseLinear", "EaseIn", "EaseOut", "EaseInOut", "EaseInBack", "EaseOutBack", "EaseKick"};
};
