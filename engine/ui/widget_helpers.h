// Null-tolerant helpers for the widgets a game component drives: show or hide an object, set a
// label's text, lock a button. A null object, or one without the widget, is left alone: a
// missing label is not an error.
#pragma once

#include <string>

#include "engine/core/game_object.h"

namespace engine::ui {

void SetActive(GameObject* object, bool active);
bool IsShowing(const GameObject* object);
// The text of the label on `object` (or on its first labelled child).
void SetLabel(GameObject* object, const std::string& text);
std::string LabelOf(GameObject* object);
// The interactable flag of the button, slider or toggle on `object`.
void SetInteractable(GameObject* object, bool interactable);

}  // namespace engine::ui
