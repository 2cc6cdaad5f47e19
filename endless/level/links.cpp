/*
 * Forwards the calls of the level and the craft to the manager, the sound link and the power-up
 * components, so that callers need none of those headers. Game state and messages go through
 * GameManager's class-level functions, which is why the engine argument goes unused there.
 */
#include "endless/level/links.h"

#include "endless/craft/player_control.h"
#include "endless/game/game_links.h"
#include "endless/game/game_manager.h"
#include "endless/powerups/powerup_collectable.h"
#include "endless/powerups/powerup_spawner.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace endless::links {

RunState CurrentState(engine::Engine&) {
  switch (GameManager::CurrentState()) {
    case GameState::InMenus:
      return RunState::kInMenus;
    case GameState::Playing:
      return RunState::kPlaying;
    case GameState::Paused:
      return RunState::kPaused;
    case GameState::Dead:
      return RunState::kDead;
  }
  // Reached only by a value outside the four enumerators, which then counts as being in the menus.
  return RunState::kInMenus;
}

PlayerControl* Player(engine::Engine& engine) {
  // A running manager's answer is final: if its craft is null, the scene is not searched.
  if (GameManager::instance) return GameManager::Player();
  // A scene without a manager (a test bench of blocks and effects): its one craft.
  return engine.FindObjectOfType<PlayerControl>(/*include_inactive=*/true);
}

void ShowInfo(engine::Engine&, const std::string& message) {
  GameManager::ShowInfo(message);
}

void OnGameOver(engine::Engine&) {
  GameManager::OnGameOver();
}

void PlaySfx(engine::Engine& engine, const std::string& name) {
  game_links::PlaySfx(engine, name);
}

PowerupSpawner* FindPowerupSpawner(engine::GameObject& section) {
  return section.GetComponent<PowerupSpawner>();
}

void SpawnPowerups(PowerupSpawner& spawner, engine::GameObject& block) {
  spawner.SpawnPowerups(&block);
}

// True means that a pick-up was present and has been told, not that it had an effect.
bool CollectPowerup(engine::GameObject& object) {
  PowerupCollectable* pickup = object.GetComponent<PowerupCollectable>();
  if (!pickup) return false;
  pickup->OnCollected();
  return true;
}

}  // namespace endless::links
