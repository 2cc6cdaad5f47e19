// Career totals: the player's "total_money" and "total_driverxp", summed without wrapping.
//
// A total is a 32-bit int in the store, so an edited or damaged save can hold any value.
// Sums saturate instead of wrapping negative, and a stored total that no career can reach
// (negative, or beyond kMaxTotal) counts as damaged: it is logged and clamped. Pure
// functions; the caller reads and writes the store.
#pragma once

#include <cstdint>
#include <string_view>

namespace state {

// The largest total a career keeps; nine digits, what the money and XP labels show.
inline constexpr int32_t kMaxTotal = 999'999'999;

// `stored` clamped to 0..kMaxTotal; a value outside logs one line naming `key`.
int32_t SaneTotal(std::string_view key, int32_t stored);
// SaneTotal(key, stored) + amount, saturating at 0 and kMaxTotal.
int32_t AddToTotal(std::string_view key, int32_t stored, int32_t amount);

}  // namespace state
