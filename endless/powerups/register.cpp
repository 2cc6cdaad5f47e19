/*
 * Defines the pick-up collision layer and adds the concrete power-up types to the global registry.
 * Powerup and SpeedChangePowerup are left out because both are abstract; the kinds reflect the
 * base settings themselves.
 */
#include "endless/powerups/register.h"

#include "endless/powerups/bonus_credits.h"
#include "endless/powerups/powerup_collectable.h"
#include "endless/powerups/powerup_manager.h"
#include "endless/powerups/powerup_spawn_point.h"
#include "endless/powerups/powerup_spawner.h"
#include "endless/powerups/slow_motion.h"
#include "endless/powerups/speed_boost.h"
#include "engine/core/layers.h"

namespace endless::powerups {

void RegisterComponents() {
  // A waking pick-up calls Define with this same name to get its layer.
  engine::layers::Define(kPowerupLayerName);
  auto& registry = engine::Registry::Global();
  registry.Add<PowerupManager>();
  registry.Add<PowerupSpawner>();
  registry.Add<PowerupSpawnPoint>();
  registry.Add<PowerupCollectable>();
  registry.Add<BonusCredits>();
  registry.Add<SlowMotion>();
  registry.Add<SpeedBoost>();
}

}  // namespace endless::powerups
