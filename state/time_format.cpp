#include "state/time_format.h"

#include <cmath>
#include <limits>

namespace state {

int TruncateToInt(float value) {
  double t = std::trunc(static_cast<double>(value));
  if (!std::isfinite(t) || std::fabs(t) > static_cast<double>(std::numeric_limits<int>::max()))
    return 0;
  return static_cast<int>(t);
}

std::string FormatRaceTime(float seconds) {
  int s = TruncateToInt(seconds);
  return std::to_string(s / 60) + " : " + std::to_string(s % 60);
}

std::string FormatBestTime(float seconds) {
  // The seeded best time is 12345 s; no race is run that slowly.
  return seconds > 12340.0f ? "---" : FormatRaceTime(seconds);
}

}  // namespace state
