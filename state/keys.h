// The names of the truck game's saved keys. Every read and write of the preference store in
// the game goes through these constants, so a key's spelling lives in one place and a grep for
// a constant finds every reader and writer.
//
//   key::       the global keys, whole
//   race_key::  the per-race suffixes: RaceKey(race, race_key::kBestTime) is "race_no7besttime"
//   truck_key:: the per-truck suffixes: TruckKey(truck, truck_key::kPrice) is "truck_no3price"
//
// The endless-run mode keeps its own keys the same way, as named constants in endless/ (never
// here, and never one of these names): the two games share the store, not its keys.
#pragma once

namespace state {

namespace key {
inline constexpr const char* kCurrentTruckId = "currenttruckid";  // int, the truck the garage shows
inline constexpr const char* kSelectedTruckId = "selectedtruckid";   // int, the truck raced
inline constexpr const char* kTotalDriverXp = "total_driverxp";      // int
inline constexpr const char* kTotalMoney = "total_money";            // int
inline constexpr const char* kSoundVolume = "soundvolume";           // float, 0..1
inline constexpr const char* kSpeedometerType = "speedometer_type";  // "km/h" or "mile/h"
inline constexpr const char* kRaceTime = "race_time";                // float, the last race
inline constexpr const char* kMoneyEarned = "money_earned";          // int, the last race
inline constexpr const char* kDriverXp = "driver_xp";                // int, the last race
inline constexpr const char* kDoubleUpChoice = "dmoney";  // int, the offer doubles 0 money, 1 XP
inline constexpr const char* kPlayedNum = "playednum";    // int, the advert pacing counter
// The render quality the player chose in the settings: "high" or "low"; absent = high.
inline constexpr const char* kGraphicsQuality = "graphics_quality";
// The frame rate the player chose in the settings: "60" (paced to the display) or
// "unlimited"; absent = 60.
inline constexpr const char* kFrameRate = "frame_rate";
}  // namespace key

namespace race_key {
inline constexpr const char* kLaps = "laps";
inline constexpr const char* kUnlockXp = "unlockxp";
inline constexpr const char* kDifficulty = "difficulty";
inline constexpr const char* kBronze = "bronze";
inline constexpr const char* kSilver = "silver";
inline constexpr const char* kGold = "gold";
inline constexpr const char* kPlatinum = "platinum";
inline constexpr const char* kBestTime = "besttime";
inline constexpr const char* kMedalId = "medalid";
inline constexpr const char* kCurrentMedal = "currentmedal";
inline constexpr const char* kCurrentMedalId = "currentmedalid";
}  // namespace race_key

namespace truck_key {
inline constexpr const char* kAcceleration = "accelaration";  // spelt so in saved stores
inline constexpr const char* kTopSpeed = "topspeed";
inline constexpr const char* kBrake = "brake";
inline constexpr const char* kHandling = "handling";
inline constexpr const char* kPrice = "price";
inline constexpr const char* kAvailable = "available";  // "true" / "false"
inline constexpr const char* kSelected = "selected";    // "true" / "false"
}  // namespace truck_key

}  // namespace state
