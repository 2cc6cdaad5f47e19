// LevelSection: one stretch of the endless floor. The level generator (LevelManager) asks the
// current section for every new row: StartNewBlockRow once, then GenerateBlock for each cell,
// then IsCompleted; a completed section is Reset and the next one takes over.
//
// The kinds (ConstantSection, RandomSection, SectionSequence) live in their own files. Any
// component on a section's object with an `OnSectionStarted` operation (SectionMessage,
// SpeedIncreaser) hears when the section becomes current. Main thread only.
#pragma once

#include "endless/powerups/powerup_spawner.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/scene_format/scene_library.h"

#include <vector>

namespace endless {

// A block (or any other) template: a prefab asset, "prefab:endless/blocks/NAME".
using Template = engine::AssetRef<engine::scene_format::PrefabAsset>;

// Creates a top-level instance of `templ` at `position` with no rotation; nullptr (logged)
// when the template is empty or cannot be built.
engine::GameObject* CreateFromTemplate(engine::Engine& engine, const Template& templ,
                                       const engine::Vec3& position);

class LevelSection : public engine::Component {
 public:
  // The section's power-up spawner (on its own object), found at Start; may be null.
  endless::PowerupSpawner* PowerupSpawner() const { return powerupSpawner.get(); }
  // Lets the spawner place a power-up into a freshly created block; nothing without one.
  void SpawnPowerups(engine::GameObject* block);

  // A new row is about to be created at distance zPos ahead of the craft.
  virtual void StartNewBlockRow(float zPos) = 0;
  // Creates one block centred at (xPos, 0, zPos); null when the template cannot be built.
  virtual engine::GameObject* GenerateBlock(float xPos, float zPos) = 0;
  // The section has created all its rows.
  virtual bool IsCompleted() = 0;
  // Back to the section's first row.
  virtual void Reset() = 0;
  // Every template the section may place.
  virtual std::vector<const Template*> Templates() const = 0;

  void Start() override;

 protected:
  LevelSection() = default;
  template <class T>
  static void ReflectBase(engine::TypeBuilder<T>& t) {
    t.template Property<endless::PowerupSpawner*>("powerupSpawner", &T::PowerupSpawner);
  }

  engine::Ref<endless::PowerupSpawner> powerupSpawner;
};

}  // namespace endless
