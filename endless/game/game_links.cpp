/*
 * Forwards sound and power-up calls to the static functions of their managers, and finds the store
 * items through the engine.
 */
#include "endless/game/game_links.h"

#include "endless/audio/sound_manager.h"
#include "endless/powerups/powerup_manager.h"
#include "endless/store/shop_item.h"

namespace endless::game_links {

void PlaySfx(engine::Engine&, const std::string& name) { SoundManager::PlaySfx(name); }
void PlayMusic(engine::Engine&, const std::string& name) { SoundManager::PlayMusic(name); }
void PauseMusic(engine::Engine&, float fade_time) { SoundManager::PauseMusic(fade_time); }
void UnpauseMusic(engine::Engine&) { SoundManager::UnpauseMusic(); }

void CancelAllPowerups(engine::Engine&) { PowerupManager::CancelAllPowerups(); }

std::vector<ShopItem*> StoreItems(engine::Engine& engine) {
  // Searches the scene at every call and keeps no list, so the pointers are meant for immediate
  // use.
  return engine.FindObjectsOfType<ShopItem>(/*include_inactive=*/true);
}

}  // namespace endless::game_links
