// The time format of the race panels, pause and game-over screens: whole seconds (truncated
// toward zero) as minutes " : " seconds, both without leading zeros: 65.9 -> "1 : 5".
#pragma once

#include <string>

namespace state {
std::string FormatRaceTime(float seconds);
// A best time as the race panel and the pause screen show it: "---" for a race never finished
// (its best time is still the seeded placeholder, above any real race time).
std::string FormatBestTime(float seconds);
// A value truncated toward zero to a whole number; 0 for values no int holds (a corrupt key).
int TruncateToInt(float value);
}
