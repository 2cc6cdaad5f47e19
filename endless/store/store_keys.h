// Preference keys of the endless-run store (each item's count lives under its own itemID).
#pragma once

#include <string_view>

namespace endless {

// itemID of the ship skin the craft wears (string).
inline constexpr std::string_view kActiveSkinKey = "ActiveSkin";
// A purchase written but not yet known to be complete: finished at the next start-up.
inline constexpr std::string_view kPendingPurchaseKey = "StorePendingPurchase";

}  // namespace endless
