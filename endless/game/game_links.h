// Links from the game manager to the mode's parts it drives but does not own: the sound
// manager, the power-ups and the store items. Every such call of
// the manager goes through here, so each part is reached in one place. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace endless::game_links {

// The one component of the registered type `type_name` in the scene (inactive objects too).
engine::Component* FindOne(engine::Engine& engine, std::string_view type_name);

// ---- Sound --------------------------------------------------------------------------------
void PlaySfx(engine::Engine& engine, const std::string& name);
void PlayMusic(engine::Engine& engine, const std::string& name);
void PauseMusic(engine::Engine& engine, float fade_time);
void UnpauseMusic(engine::Engine& engine);

// ---- Power-ups and store items ----------------------------------------------------------
void CancelAllPowerups(engine::Engine& engine);
// Every store item of the scene, in scene order.
std::vector<engine::Component*> StoreItems(engine::Engine& engine);
std::string StoreItemId(engine::Component& item);
void StoreItemGameStarted(engine::Component& item);
void StoreItemRemoveFromInventory(engine::Component& item);

}  // namespace endless::game_links
