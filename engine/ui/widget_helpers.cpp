/*
 * The helpers keep no state: each call looks the widget up again, so labels may come and go
 * between calls.
 */
#include "engine/ui/widget_helpers.h"

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

void SetActive(GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

bool IsShowing(const GameObject* object) {
  return object && object->active_in_hierarchy();
}

void SetLabel(GameObject* object, const std::string& text) {
  if (!object) return;
  // A label on the object itself wins; the child search runs only without one.
  if (auto* t = object->GetComponent<Text>()) {
    t->SetText(text);
    return;
  }
  if (auto* t = object->GetComponentInChildren<Text>(true)) t->SetText(text);
}

std::string LabelOf(GameObject* object) {
  if (!object) return "";
  auto* t = object->GetComponentInChildren<Text>(true);
  return t ? t->text : "";
}

void SetInteractable(GameObject* object, bool interactable) {
  if (!object) return;
  // Several selectables on one object all get the same flag.
  for (auto* s : object->GetComponents<Selectable>()) s->SetInteractable(interactable);
}

}  // namespace engine::ui
