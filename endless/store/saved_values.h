// Saved values of the store, read defensively.
//
// Counts and the credit balance come from the preference store, which a player (or a bad
// tool) can edit. A value outside the rules - negative, above its limit, or stored under
// another type - is written back repaired and logged in one line, so the store never shows
// or grants more than the rules allow and the line appears once, not on every read.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {
class PrefStore;
}

namespace endless::store {

// The integer under `key`, 0 when absent, kept within [0, max]. A float is truncated toward
// zero, a string that holds a whole number is taken as that number, anything else reads 0.
int32_t ReadSavedCount(engine::PrefStore& prefs, std::string_view key, int32_t max);

// The saved credit balance ("TotalCredits"), repaired the same way (never negative).
int32_t ReadCredits(engine::PrefStore& prefs);

}  // namespace endless::store
