// The preference keys of the endless-run mode's progress (disjoint from the career's keys).
#pragma once

#include <string_view>

namespace endless {

// Best distance ever flown, in metres (float).
inline constexpr std::string_view kRecordDistanceKey = "RecordDistance";
// Credit balance available in the store (int).
inline constexpr std::string_view kTotalCreditsKey = "TotalCredits";

}  // namespace endless
