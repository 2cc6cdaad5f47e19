// Preference keys of the endless-run store (each item's count lives under its own itemID).
#pragma once

#include <string_view>

namespace endless {

// itemID of the ship skin the craft wears (string).
inline constexpr std::string_view kActiveSkinKey = "ActiveSkin";

}  // namespace endless
