#include "menus/time_format.h"

#include <cmath>
#include <limits>

namespace menus {

std::string FormatRaceTime(float seconds) {
  // Truncation toward zero, guarded against values no int holds (a corrupt stored time).
  double t = std::trunc(static_cast<double>(seconds));
  if (!std::isfinite(t)) t = 0;
  t = std::fmax(std::fmin(t, static_cast<double>(std::numeric_limits<int>::max())),
                static_cast<double>(std::numeric_limits<int>::min()));
  int s = static_cast<int>(t);
  return std::to_string(s / 60) + " : " + std::to_string(s % 60);
}

}  // namespace menus
