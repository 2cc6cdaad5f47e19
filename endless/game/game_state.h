// GameState: where the endless-run loop stands (menus, a run, paused, crashed).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/field_codec.h"

namespace endless {

enum class GameState : int32_t {
  InMenus = 0,  // a menu screen is up; the level drifts behind it, the craft is hidden
  Playing = 1,  // a run is under way
  Paused = 2,   // a run is frozen under the pause screen
  Dead = 3,     // the craft has crashed; the restart screen is coming or up
};

}  // namespace endless

template <>
struct engine::EnumTraits<endless::GameState> {
  static constexpr std::array<std::string_view, 4> kNames{"InMenus", "Playing", "Paused", "Dead"};
};
