// A pair of toggles on the settings panel offering one choice between two options, exactly
// one of them on: turning one on chooses its option, turning the chosen one off chooses the
// other. Null-tolerant: a missing object or toggle is passed over. Main thread only.
#pragma once

#include <optional>

#include "engine/core/game_object.h"

namespace menus {

// The choice a change of one toggle made: true for the first option, false for the second;
// nullopt when `changed` has no toggle. `changed_is_first` tells which of the pair it is.
std::optional<bool> FirstChosenAfter(engine::GameObject* changed, bool changed_is_first);
// Shows the choice on both toggles without calling their handlers.
void ShowChoice(engine::GameObject* first, engine::GameObject* second, bool first_chosen);

}  // namespace menus
