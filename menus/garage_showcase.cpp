/*
 * Polls the browsed truck's id each frame, so nothing has to tell the stand about a change; the
 * models are switched only when the wanted one differs.
 */
#include "menus/garage_showcase.h"

#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"
#include "state/keys.h"

namespace key = state::key;

void GarageShowcase::Reflect(engine::TypeBuilder<GarageShowcase>& t) {
  t.Field("models", &GarageShowcase::models);
  t.Field("turntable", &GarageShowcase::turntable);
  t.Field("degreesPerSecond", &GarageShowcase::degreesPerSecond);
  t.Field("spinWhile", &GarageShowcase::spinWhile);
}

void GarageShowcase::Update() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int want = prefs.GetInt(key::kCurrentTruckId) - 1;
  // Ids count from 1: id 3 is models[2], and an id outside the list shows the first model.
  if (want < 0 || want >= static_cast<int>(models.size())) want = 0;
  if (want != shown_) {
    for (size_t i = 0; i < models.size(); ++i)
      if (models[i]) models[i]->SetActive(static_cast<int>(i) == want);
    shown_ = want;
  }
  // Comes after the switch, so the model is right even while the stand is still.
  if (spinWhile && !spinWhile->active_in_hierarchy()) return;
  if (turntable)
    turntable->Rotate({0, degreesPerSecond * engine().time().unscaled_delta_time(), 0});
}
