/*
 * Swaps two object lists in one call, skipping null entries.
 */
#include "menus/screen_switch.h"

#include "engine/core/game_object.h"

void ScreenSwitch::Reflect(engine::TypeBuilder<ScreenSwitch>& t) {
  t.Field("show", &ScreenSwitch::show);
  t.Field("hide", &ScreenSwitch::hide);
  t.Operation("Switch", &ScreenSwitch::Switch);
}

void ScreenSwitch::Switch() {
  for (const auto& o : hide)
    if (o) o->SetActive(false);
  // Showing comes second, so an object in both lists ends up visible.
  for (const auto& o : show)
    if (o) o->SetActive(true);
}
