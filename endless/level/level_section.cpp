/*
 * Holds what the section kinds share: building a block from a template, and handing new blocks to
 * the spawner looked up at Start.
 */
#include "endless/level/level_section.h"

#include "endless/level/links.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {

engine::GameObject* CreateFromTemplate(engine::Engine& engine, const Template& templ,
                                       const engine::Vec3& position) {
  if (!templ) {
    engine::log::Error("endless: a section has an empty block template");
    return nullptr;
  }
  engine::GameObject* block = engine::scene_format::Instantiate(engine, *templ.get());
  if (!block) return nullptr;
  // Set after instantiation, so position and rotation replace whatever the template's root
  // carried.
  block->transform().set_position(position);
  block->transform().set_rotation(engine::Quat(1, 0, 0, 0));
  return block;
}

void LevelSection::Start() {
  powerupSpawner = links::FindPowerupSpawner(*game_object());
}

// Blocks made before Start has found the spawner get no power-up.
void LevelSection::SpawnPowerups(engine::GameObject* block) {
  if (endless::PowerupSpawner* spawner = powerupSpawner.get(); spawner && block)
    links::SpawnPowerups(*spawner, *block);
}

}  // namespace endless
