/*
 * Turns a change of either toggle into one choice and writes a choice back to both.
 */
#include "menus/toggle_pair.h"

#include "engine/ui/selectable.h"

namespace menus {
namespace {
engine::ui::Toggle* ToggleOf(engine::GameObject* o) {
  return o ? o->GetComponent<engine::ui::Toggle>() : nullptr;
}
}  // namespace

std::optional<bool> FirstChosenAfter(engine::GameObject* changed, bool changed_is_first) {
  engine::ui::Toggle* t = ToggleOf(changed);
  if (!t) return std::nullopt;
  // Equality covers all four cases: the second toggle turned off gives false == false, so the
  // first option is chosen.
  return t->is_on == changed_is_first;
}

void ShowChoice(engine::GameObject* first, engine::GameObject* second, bool first_chosen) {
  if (auto* t = ToggleOf(first)) t->set_is_on_without_notify(first_chosen);
  if (auto* t = ToggleOf(second)) t->set_is_on_without_notify(!first_chosen);
}

}  // namespace menus
