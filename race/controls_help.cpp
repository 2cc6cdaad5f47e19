/*
 * Start decides once whether a card goes up, and Update waits on `showing` to take it down, so
 * later frames stop at the first test.
 */
#include "race/controls_help.h"

#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/widget_helpers.h"
#include "state/race_flags.h"
#include "state/saved_state.h"

void ControlsHelp::Reflect(engine::TypeBuilder<ControlsHelp>& t) {
  t.Field("desktop", &ControlsHelp::desktop);
  t.Field("mobile", &ControlsHelp::mobile);
  t.Property("showing", &ControlsHelp::showing);
}

void ControlsHelp::Start() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  if (state::IsTrue(prefs.GetString(state::kControlsShownKey))) return;
  // Stored as soon as the card is due, so leaving during the countdown still counts as having seen
  // it.
  prefs.SetString(state::kControlsShownKey, state::BoolText(true));
  showing = true;
  engine::ui::SetActive((engine().screen().mobile ? mobile : desktop).get(), true);
}

void ControlsHelp::Update() {
  if (!showing || !state::RaceFlags::racestart) return;
  showing = false;
  engine::ui::SetActive(desktop.get(), false);
  engine::ui::SetActive(mobile.get(), false);
}
