// Saved game state: the truck game's keys in the preference store.
//
// There is no record format of the game's own: this file gives the rules for building the
// keys, state/keys.h their names. Per-race and per-truck keys are a prefix, the number in
// decimal digits (no leading zeros) and a suffix, with no separators: race 12's laps are
// "race_no12laps", the bare "race_no12" is the marker that the race's keys were seeded.
// Booleans are the strings "true" and "false"; only an exact "true" counts as true. Seeding
// writes a key only when it is absent, so nothing a player earned is ever overwritten. Main
// thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine {
class PrefStore;
}

namespace state {

inline constexpr int kRaceCount = 20;

// Medal ids: 1 none, 2 bronze, 3 silver, 4 gold, 5 platinum.
enum MedalId { kNoMedal = 1, kBronze = 2, kSilver = 3, kGold = 4, kPlatinum = 5 };
// The name written to "currentmedal" for a medal id ("no medals earned", "BRONZE", ...);
// "" outside 1..5.
std::string_view MedalName(int medal_id);

// "true" once the race display has shown the controls (the first race of a profile).
inline constexpr const char* kControlsShownKey = "controls_shown";

// The seed of "besttime": no best time yet.
inline constexpr float kNoBestTime = 12345.0f;

// "race_no" + number + suffix, "truck_no" + number + suffix.
std::string RaceKey(int race, std::string_view suffix = "");
std::string TruckKey(int truck, std::string_view suffix = "");

// Exact "true" only.
bool IsTrue(std::string_view stored);
inline const char* BoolText(bool b) { return b ? "true" : "false"; }

// Menu start-up seeding of the six global keys, each only if absent, in this order:
// "currenttruckid" 1, "selectedtruckid" 1, "total_driverxp" 0, "total_money" 1000,
// "soundvolume" 1.0, "speedometer_type" "km/h".
void SeedGlobalKeys(engine::PrefStore& store);

// Seeding helpers: write only when the key is absent.
void SeedInt(engine::PrefStore& store, const std::string& key, int value);
void SeedFloat(engine::PrefStore& store, const std::string& key, float value);
void SeedString(engine::PrefStore& store, const std::string& key, std::string_view value);

}  // namespace state
