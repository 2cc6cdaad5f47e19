/*
 * Checks the screen once in Awake and never switches the object back on.
 */
#include "menus/show_on_mobile.h"

#include "engine/core/engine.h"

void ShowOnMobile::Reflect(engine::TypeBuilder<ShowOnMobile>&) {}

void ShowOnMobile::Awake() {
  if (!engine().screen().mobile) game_object()->SetActive(false);
}
