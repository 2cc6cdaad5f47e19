#include "endless/powerups/powerup_spawn_point.h"

void PowerupSpawnPoint::Reflect(engine::TypeBuilder<PowerupSpawnPoint>&) {}
