// Links from the game manager (and the level) to the mode's parts they drive but do not own:
// the sound manager, the power-ups and the store items. Every such call goes through here, so
// each part is reached in one place. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace endless {
class ShopItem;
}

namespace endless::game_links {

// ---- Sound (the scene's SoundManager) -----------------------------------------------------
void PlaySfx(engine::Engine& engine, const std::string& name);
void PlayMusic(engine::Engine& engine, const std::string& name);
void PauseMusic(engine::Engine& engine, float fade_time);
void UnpauseMusic(engine::Engine& engine);

// ---- Power-ups and store items ----------------------------------------------------------
void CancelAllPowerups(engine::Engine& engine);
// Every store item of the scene, in scene order (inactive ones too).
std::vector<ShopItem*> StoreItems(engine::Engine& engine);

}  // namespace endless::game_links
