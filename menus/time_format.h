// The time format of the race panels, pause and game-over screens: whole seconds (truncated
// toward zero) as minutes " : " seconds, both without leading zeros: 65.9 -> "1 : 5".
#pragma once

#include <string>

namespace menus {
std::string FormatRaceTime(float seconds);
}
