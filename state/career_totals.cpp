/*
 * Repairs a stored career total before adding to it, so a damaged value is logged and never
 * carried into the new sum.
 */
#include "state/career_totals.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace state {

int32_t SaneTotal(std::string_view key, int32_t stored) {
  const int32_t sane = std::clamp(stored, int32_t{0}, kMaxTotal);
  if (sane != stored) {
    engine::log::Error("state: stored " + std::string(key) + " " + std::to_string(stored) +
                       " is damaged; using " + std::to_string(sane));
  }
  return sane;
}

int32_t AddToTotal(std::string_view key, int32_t stored, int32_t amount) {
  // Summed in 64 bits: 999,999,999 plus an amount near 2,147,483,647 would overflow int32_t before
  // the clamp could act.
  const int64_t sum = int64_t{SaneTotal(key, stored)} + amount;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxTotal));
}

}  // namespace state
