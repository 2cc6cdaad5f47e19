// Small helpers the menu components share for the widgets they drive. A null object, or one
// without the widget, is left alone: a missing label is not an error.
#pragma once

#include <string>

#include "engine/core/game_object.h"

namespace menus {

void SetActive(engine::GameObject* object, bool active);
bool IsShowing(const engine::GameObject* object);
// The text of the label on `object` (or on its first labelled child).
void SetLabel(engine::GameObject* object, const std::string& text);
std::string LabelOf(engine::GameObject* object);
// The interactable flag of the button, slider or toggle on `object`.
void SetInteractable(engine::GameObject* object, bool interactable);

}  // namespace menus
