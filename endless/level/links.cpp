#include "endless/level/links.h"

#include "endless/craft/player_control.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace endless::links {

RunState CurrentState(engine::Engine& engine) {
  // Until the scene has a game manager: a run is on while the craft flies.
  PlayerControl* player = Player(engine);
  return player && player->game_object()->active_in_hierarchy() ? RunState::kPlaying
                                                                 : RunState::kInMenus;
}

PlayerControl* Player(engine::Engine& engine) {
  return engine.FindObjectOfType<PlayerControl>(/*include_inactive=*/true);
}

void ShowInfo(engine::Engine&, const std::string& message) { engine::log::Info(message); }

void OnGameOver(engine::Engine&) {}

void PlaySfx(engine::Engine&, const std::string&) {}

engine::Component* FindPowerupSpawner(engine::GameObject& section) {
  return section.GetComponentByName("PowerupSpawner");
}

void SpawnPowerups(engine::Component& spawner, engine::GameObject& block) {
  spawner.engine().Call(spawner, "SpawnPowerups", engine::Value(&block));
}

bool CollectPowerup(engine::GameObject& object) {
  engine::Component* pickup = object.GetComponentByName("PowerupCollectable");
  return pickup && pickup->engine().Call(*pickup, "OnCollected");
}

}  // namespace endless::links
