// Links from the level and the craft to the mode's other parts: the game manager, the sound
// manager and the power-ups. Every call the level and the craft make into those parts goes
// through here, so each part is reached in one place. Main thread only.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace endless {

class PlayerControl;
class PowerupSpawner;

namespace links {

// The game states the level reacts to.
enum class RunState { kInMenus, kPlaying, kPaused, kDead };

// The game manager's current state.
RunState CurrentState(engine::Engine& engine);
// The game manager's craft; without a manager, the scene's one craft; null when none.
PlayerControl* Player(engine::Engine& engine);
// Shows `message` in the info pop-up (GameManager.ShowInfo).
void ShowInfo(engine::Engine& engine, const std::string& message);
// Reports the craft's crash (GameManager.OnGameOver).
void OnGameOver(engine::Engine& engine);
// Plays the named effect on the sound manager (SoundManager.PlaySfx).
void PlaySfx(engine::Engine& engine, const std::string& name);

// The PowerupSpawner on `section`; null when there is none.
PowerupSpawner* FindPowerupSpawner(engine::GameObject& section);
// spawner.SpawnPowerups(block).
void SpawnPowerups(PowerupSpawner& spawner, engine::GameObject& block);
// Collects the pick-up on `object` (PowerupCollectable.OnCollected); false when it has none.
bool CollectPowerup(engine::GameObject& object);

}  // namespace links
}  // namespace endless
