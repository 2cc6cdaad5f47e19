// MobileInputMode: how the craft steers on a phone or tablet.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/field_codec.h"

namespace endless {

enum class MobileInputMode : int32_t {
  Touch = 0,          // left or right half of the screen
  Accelerometer = 1,  // tilt the device
};

}  // namespace endless

template <>
struct engine::EnumTraits<endless::MobileInputMode> {
  static constexpr std::array<std::string_view, 2> kNames{"Touch", "Accelerometer"};
};
