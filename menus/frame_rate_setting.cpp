/*
 * Turns a change of either toggle into one pacing choice: the handlers ask
 * menus::FirstChosenAfter, Apply sets and stores the pacing, and ShowCurrent makes both toggles
 * match it.
 */
#include "menus/frame_rate_setting.h"

#include "engine/prefs/pref_store.h"
#include "menus/toggle_pair.h"
#include "state/keys.h"

using engine::render::FramePacing;

void FrameRateSetting::Reflect(engine::TypeBuilder<FrameRateSetting>& t) {
  t.Field("sixtyToggle", &FrameRateSetting::sixty_toggle);
  t.Field("unlimitedToggle", &FrameRateSetting::unlimited_toggle);
  t.Operation("Sixtychosen", &FrameRateSetting::Sixtychosen);
  t.Operation("Unlimitedchosen", &FrameRateSetting::Unlimitedchosen);
}

void FrameRateSetting::OnEnable() {
  ShowCurrent();
}

void FrameRateSetting::Sixtychosen() {
  // The flag says whether this toggle is the first of the pair; an empty answer leaves the pacing
  // and the pref alone.
  if (auto sixty = menus::FirstChosenAfter(sixty_toggle.get(), true))
    Apply(*sixty ? FramePacing::kDisplay : FramePacing::kUnlimited);
}

void FrameRateSetting::Unlimitedchosen() {
  if (auto sixty = menus::FirstChosenAfter(unlimited_toggle.get(), false))
    Apply(*sixty ? FramePacing::kDisplay : FramePacing::kUnlimited);
}

void FrameRateSetting::Apply(FramePacing pacing) {
  engine::render::SetFramePacing(engine(), pacing);
  engine::PrefStore::Of(engine()).SetString(state::key::kFrameRate,
                                            engine::render::FramePacingName(pacing));
  // Comes after SetFramePacing, because the toggles are set from the engine's pacing and not from
  // the pref.
  ShowCurrent();
}

void FrameRateSetting::ShowCurrent() {
  menus::ShowChoice(sixty_toggle.get(), unlimited_toggle.get(),
                    engine::render::GetFramePacing(engine()) == FramePacing::kDisplay);
}
