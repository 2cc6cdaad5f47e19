/*
 * Fills one race panel from two sources each time it is enabled: the configured fields supply the
 * objectives shown, while the preference store supplies best time, medal and the XP gate. OnEnable
 * seeds the store first, so the reads after it find values, then writes the labels, and last
 * compares the driver XP total with the stored threshold to set the lock overlay and the start
 * button. That button is shared by name, so the panel enabled last decides its state.
 */
#include "menus/race_objectives.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/widget_helpers.h"
#include "state/keys.h"
#include "state/saved_state.h"
#include "state/time_format.h"

using state::RaceKey;
namespace key = state::key;
namespace race_key = state::race_key;

void RaceObjectives::Reflect(engine::TypeBuilder<RaceObjectives>& t) {
  t.Field("raceid", &RaceObjectives::raceid);
  t.Field("laps", &RaceObjectives::laps);
  t.Field("bronze", &RaceObjectives::bronze);
  t.Field("silver", &RaceObjectives::silver);
  t.Field("gold", &RaceObjectives::gold);
  t.Field("platinum", &RaceObjectives::platinum);
  t.Field("difficulty", &RaceObjectives::difficulty);
  t.Field("unlockxp", &RaceObjectives::unlockxp);
  t.Property("besttime", &RaceObjectives::besttime);
  t.Property("medalid", &RaceObjectives::medalid);
  t.Property("medal", &RaceObjectives::medal);
}

const char* RaceObjectives::DifficultyName(Difficulty d) {
  switch (d) {
    case Difficulty::easy:
      return "easy";
    case Difficulty::normal:
      return "normal";
    case Difficulty::hard:
      return "hard";
    case Difficulty::expert:
      return "expert";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

// Ids start at 1 and the array at 0, so id 3 reads kNames[2], "SILVER".
const char* RaceObjectives::PanelMedalName(int id) {
  static const char* kNames[] = {"---", "BRONZE", "SILVER", "GOLD", "PLATINUM"};
  return id >= 1 && id <= 5 ? kNames[id - 1] : "";
}

// Prefixing the panel's own name keeps equally named children of different panels apart.
void RaceObjectives::Label(const std::string& child, const std::string& text) {
  engine::ui::SetLabel(engine().Find(game_object()->name() + "/" + child), text);
}

void RaceObjectives::OnEnable() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  const int n = raceid;
  engine::log::Info("current raceid" + std::to_string(n));
  // Seed on first use; the best time and medal independently of the marker.
  if (!prefs.HasKey(RaceKey(n))) {
    // This key doubles as the marker tested above. Once it exists, changed settings no longer
    // reach the stored copies, though the labels below still show the fields.
    prefs.SetInt(RaceKey(n), n);
    prefs.SetInt(RaceKey(n, race_key::kLaps), laps);
    prefs.SetInt(RaceKey(n, race_key::kUnlockXp), unlockxp);
    prefs.SetString(RaceKey(n, race_key::kDifficulty), DifficultyName(difficulty));
    prefs.SetFloat(RaceKey(n, race_key::kBronze), bronze);
    prefs.SetFloat(RaceKey(n, race_key::kSilver), silver);
    prefs.SetFloat(RaceKey(n, race_key::kGold), gold);
    prefs.SetFloat(RaceKey(n, race_key::kPlatinum), platinum);
  }
  state::SeedFloat(prefs, RaceKey(n, race_key::kBestTime), besttime);
  state::SeedInt(prefs, RaceKey(n, race_key::kMedalId), 1);

  medalid = prefs.GetInt(RaceKey(n, race_key::kMedalId));
  // An id outside 1..5 leaves the previous medal text in place.
  if (medalid >= 1 && medalid <= 5) medal = PanelMedalName(medalid);

  using state::FormatBestTime;
  using state::FormatRaceTime;
  Label("bronze Text", " BRONZE   " + FormatRaceTime(bronze));
  Label("silver Text", " SILVER   " + FormatRaceTime(silver));
  Label("gold Text", " GOLD   " + FormatRaceTime(gold));
  Label("platinum Text", " PLATINUM   " + FormatRaceTime(platinum));
  Label("objectivebg Image/racenum Text", "RACE " + std::to_string(n));
  Label("objectivebg Image/laps Text", " LAPS : " + std::to_string(laps));
  Label("objectivebg Image/difficulty Text",
        std::string(" DIFFICULTY : ") + DifficultyName(difficulty));
  float best = prefs.GetFloat(RaceKey(n, race_key::kBestTime));
  Label("objectivebg Image/besttime Text", " BEST TIME : " + FormatBestTime(best));
  Label("objectivebg Image/medal Text", " MEDAL : " + medal);

  // The lock overlay can only be found while it shows; remember it once found.
  if (engine::GameObject* lock = engine().Find(game_object()->name() + "/unlock Image"))
    unlockui = lock;
  engine::GameObject* start = engine().Find("startrace");
  // The threshold is the stored one, not the unlockxp field. Reaching it exactly unlocks: with 500
  // needed, 499 stays locked and 500 enables the start button.
  int need = prefs.GetInt(RaceKey(n, race_key::kUnlockXp));
  if (prefs.GetInt(key::kTotalDriverXp) < need) {
    // The overlay must show before its label is written, because the label is looked up among
    // showing objects.
    engine::ui::SetActive(unlockui.get(), true);
    Label("unlock Image/unlockxp Text", std::to_string(need) + " DRIVER XP REQUIRE TO UNLOCK");
    engine::ui::SetInteractable(start, false);
  } else {
    engine::ui::SetActive(unlockui.get(), false);
    engine::ui::SetInteractable(start, true);
  }
}
