/*
 * Gives the marker component an empty Reflect, since it has no settings.
 */
#include "endless/powerups/powerup_spawn_point.h"

namespace endless {

void PowerupSpawnPoint::Reflect(engine::TypeBuilder<PowerupSpawnPoint>&) {}

}  // namespace endless
