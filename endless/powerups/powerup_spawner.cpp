/*
 * Decides whether a new block gets a power-up, then draws a spawn point and a template and places
 * the pick-up there. The draws run in a fixed order (chance, point, template), so changing it
 * changes what a given seed produces.
 */
#include "endless/powerups/powerup_spawner.h"

#include "endless/powerups/powerup_spawn_point.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {

void PowerupSpawner::Reflect(engine::TypeBuilder<PowerupSpawner>& t) {
  t.Field("powerupFrequency", &PowerupSpawner::powerupFrequency);
  t.Field("powerupTemplates", &PowerupSpawner::powerupTemplates);
  t.Operation("SpawnPowerups", &PowerupSpawner::SpawnPowerups);
}

engine::GameObject* PowerupSpawner::SpawnPowerups(engine::GameObject* block) {
  if (!block) return nullptr;
  std::vector<PowerupSpawnPoint*> points = block->GetComponentsInChildren<PowerupSpawnPoint>(true);
  if (points.empty()) {
    engine::log::Warning("Attempting to spawn powerup, but no spawn points found in block " +
                         block->name());
    return nullptr;
  }
  engine::Random& random = engine().random();
  // With a frequency of 0.25 a draw of 0.1 goes on, while a draw of exactly 0.25 stops here.
  if (!(random.Value01() < powerupFrequency)) return nullptr;
  // Tested after the chance draw, so an empty list is reported only for blocks that would have
  // received a power-up.
  if (powerupTemplates.empty()) {
    engine::log::Error("PowerupSpawner on " + game_object()->name() +
                       " has no power-up templates; no power-up spawned");
    return nullptr;
  }
  // Relies on Range excluding its upper bound: three points give index 0, 1 or 2.
  PowerupSpawnPoint* point = points[random.Range(0, static_cast<int>(points.size()))];
  const Template& chosen =
      powerupTemplates[random.Range(0, static_cast<int>(powerupTemplates.size()))];
  if (!chosen) return nullptr;
  engine::GameObject* pickup =
      engine::scene_format::Instantiate(engine(), *chosen.get(), point->game_object());
  if (!pickup) return nullptr;
  // A zero offset and the identity quaternion give the pick-up the point's own pose, whatever the
  // template was saved with.
  pickup->transform().set_local_position({0, 0, 0});
  pickup->transform().set_local_rotation({1, 0, 0, 0});
  return pickup;
}

}  // namespace endless
