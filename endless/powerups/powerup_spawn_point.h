// PowerupSpawnPoint: marks a place in a block template where a power-up may appear.
// It has no settings; PowerupSpawner looks for these among a new block's descendants.
#pragma once

#include "engine/core/registry.h"

namespace endless {

class PowerupSpawnPoint : public engine::Component {
  ENGINE_COMPONENT(PowerupSpawnPoint)
};

}  // namespace endless
