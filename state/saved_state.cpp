#include "state/saved_state.h"

#include "engine/prefs/pref_store.h"

namespace state {

namespace prefs = engine::prefs;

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

void SeedInt(const std::string& key, int value) {
  if (!prefs::HasKey(key)) prefs::SetInt(key, value);
}

void SeedFloat(const std::string& key, float value) {
  if (!prefs::HasKey(key)) prefs::SetFloat(key, value);
}

void SeedString(const std::string& key, std::string_view value) {
  if (!prefs::HasKey(key)) prefs::SetString(key, value);
}

void SeedGlobalKeys() {
  SeedInt("currenttruckid", 1);
  SeedInt("selectedtruckid", 1);
  SeedInt("total_driverxp", 0);
  SeedInt("total_money", 1000);
  SeedFloat("soundvolume", 1.0f);
  SeedString("speedometer_type", "km/h");
}

}  // namespace state
