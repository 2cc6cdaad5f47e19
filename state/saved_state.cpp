#include "state/saved_state.h"

#include "engine/prefs/pref_store.h"

namespace state {

std::string_view MedalName(int medal_id) {
  static constexpr std::array<std::string_view, 5> kNames{"no medals earned", "BRONZE", "SILVER",
                                                          "GOLD", "PLATINUM"};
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
  SeedInt(store, "currenttruckid", 1);
  SeedInt(store, "selectedtruckid", 1);
  SeedInt(store, "total_driverxp", 0);
  SeedInt(store, "total_money", 1000);
  SeedFloat(store, "soundvolume", 1.0f);
  SeedString(store, "speedometer_type", "km/h");
}

}  // namespace state
