/*
 * Wrappers that let menu code show, label and enable widgets without testing each pointer or
 * component first.
 */
#include "menus/widgets.h"

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace menus {

void SetActive(engine::GameObject* object, bool active) {
  if (object) object->SetActive(active);
}

bool IsShowing(const engine::GameObject* object) {
  return object && object->active_in_hierarchy();
}

void SetLabel(engine::GameObject* object, const std::string& text) {
  if (!object) return;
  // A label on the object itself wins; the search through the children runs only when it has none.
  if (auto* t = object->GetComponent<engine::ui::Text>()) {
    t->SetText(text);
    return;
  }
  if (auto* t = object->GetComponentInChildren<engine::ui::Text>(true)) t->SetText(text);
}

std::string LabelOf(engine::GameObject* object) {
  if (!object) return "";
  auto* t = object->GetComponentInChildren<engine::ui::Text>(true);
  return t ? t->text : "";
}

void SetInteractable(engine::GameObject* object, bool interactable) {
  if (!object) return;
  // An object may carry several Selectables, and they are all switched together; those on its
  // children are not.
  for (auto* s : object->GetComponents<engine::ui::Selectable>()) s->SetInteractable(interactable);
}

}  // namespace menus
