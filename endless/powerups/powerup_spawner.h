// PowerupSpawner: on a level section's object; puts at most one power-up into each new
// block of that section.
//
// The level generator calls SpawnPowerups for every block the section creates. With chance
// `powerupFrequency` the block gets one power-up: a template drawn uniformly from
// `powerupTemplates`, created at a spawn point drawn uniformly from the block's
// PowerupSpawnPoints, as that point's child (it moves and dies with the block). Draws come
// from the engine's seeded random source.
#pragma once

#include <vector>

#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/scene_format/scene_library.h"

namespace endless {

class PowerupSpawner : public engine::Component {
  ENGINE_COMPONENT(PowerupSpawner)
 public:
  using Template = engine::AssetRef<engine::scene_format::PrefabAsset>;

  float powerupFrequency = 0.25f;          // chance per new block of getting a power-up
  std::vector<Template> powerupTemplates;  // the power-ups to choose from; must not be empty

  // Maybe spawns one power-up into `block`; a block without spawn points only logs a warning.
  // Returns the pick-up created, or nullptr.
  engine::GameObject* SpawnPowerups(engine::GameObject* block);
};

}  // namespace endless
