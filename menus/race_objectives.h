// RaceObjectives: one race panel of race selection. Each time the panel becomes visible it
// seeds the race's keys on first use, shows the race's objectives, best time and best medal,
// and allows the start button ("startrace") only when the player's total driver XP reaches
// the race's unlock XP. Labels are found by the panel's name and a child path, among showing
// objects. Main thread only.
#pragma once

#include <array>
#include <string>

#include "engine/core/registry.h"

class RaceObjectives : public engine::Component {
  ENGINE_COMPONENT(RaceObjectives)
 public:
  enum class Difficulty { easy = 0, normal = 1, hard = 2, expert = 3 };

  // Settings.
  int raceid = 0;
  int laps = 0;
  float bronze = 0;
  float silver = 0;
  float gold = 0;
  float platinum = 0;
  Difficulty difficulty = Difficulty::easy;
  int unlockxp = 0;

  // Run-time state.
  float besttime = 12345.0f;
  int medalid = 0;
  std::string medal;
  engine::Ref<engine::GameObject> unlockui;

  static const char* DifficultyName(Difficulty d);
  // "---" for id 1, then BRONZE, SILVER, GOLD, PLATINUM; "" outside 1..5.
  static const char* PanelMedalName(int id);

  void OnEnable() override;

 private:
  void Label(const std::string& child, const std::string& text);
};

template <>
struct engine::EnumTraits<RaceObjectives::Difficulty> {
  static constexpr std::array<std::string_view, 4> kNames{"easy", "normal", "hard", "expert"};
};
