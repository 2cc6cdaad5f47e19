/*
 * Builds the numbered key names and writes starting values into the preference store.
 * SeedGlobalKeys works through the Seed helpers, which ask HasKey first, so running it again on a
 * seeded store changes nothing.
 */
#include "state/saved_state.h"

#include "engine/prefs/pref_store.h"
#include "state/keys.h"

namespace state {

std::string_view MedalName(int medal_id) {
  static constexpr std::array<std::string_view, 5> kNames{"no medals earned", "BRONZE", "SILVER",
                                                          "GOLD", "PLATINUM"};
  // Ids start at 1 and the array at 0, so id 3 reads kNames[2], "SILVER". The check must come
  // first: id 0 would index before the front.
  if (medal_id < kNoMedal || medal_id > kPlatinum) return "";
  return kNames[medal_id - kNoMedal];
}

std::string RaceKey(int race, std::string_view suffix) {
  return "race_no" + std::to_string(race) + std::string(suffix);
}

std::string TruckKey(int truck, std::string_view suffix) {
  return "truck_no" + std::to_string(truck) + std::string(suffix);
}

bool IsTrue(std::string_view stored) { return stored == "true"; }

void SeedInt(engine::PrefStore& store, const std::string& key, int value) {
  if (!store.HasKey(key)) store.SetInt(key, value);
}

void SeedFloat(engine::PrefStore& store, const std::string& key, float value) {
  if (!store.HasKey(key)) store.SetFloat(key, value);
}

void SeedString(engine::PrefStore& store, const std::string& key, std::string_view value) {
  if (!store.HasKey(key)) store.SetString(key, value);
}

void SeedGlobalKeys(engine::PrefStore& store) {
  SeedInt(store, key::kCurrentTruckId, 1);
  SeedInt(store, key::kSelectedTruckId, 1);
  SeedInt(store, key::kTotalDriverXp, 0);
  // A player who has spent down to 0 keeps the 0, because the key exists.
  SeedInt(store, key::kTotalMoney, 1000);
  SeedFloat(store, key::kSoundVolume, 1.0f);
  SeedString(store, key::kSpeedometerType, "km/h");
}

}  // namespace state
