// The endless floor's row creation with the real block templates (content/prefabs/endless/
// blocks), the mode's component types and a physics world: one row of five blocks with their
// obstacles and query-only colliders made, the colliders ready for the probe, and the oldest
// row destroyed (goal: under 0.5 ms). Rows come from the run's sections in turn, so every kind
// of template is made. Reported as the median over repetitions.
#include <benchmark/benchmark.h>

#include "endless/craft/player_control.h"
#include "endless/game/game_manager.h"
#include "endless/level/level_manager.h"
#include "endless/level/random_section.h"
#include "endless/register.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register_components.h"
#include "engine/render/register_components.h"
#include "engine/scene_format/scene_library.h"
#include "engine/ui/register_components.h"

namespace {

// A block template by name, as the scene loader resolves "prefab:endless/blocks/NAME".
endless::Template Block(const char* name) {
  endless::Template t;
  std::string error;
  t.name = std::string("endless/blocks/") + name;
  t.asset = std::static_pointer_cast<engine::scene_format::PrefabAsset>(
      engine::Assets::Global().Get("prefab", t.name, error));
  return t;
}

void BM_EndlessRowOfFiveBlocks(benchmark::State& state) {
  engine::physics::RegisterComponents();
  engine::render::RegisterComponents();
  engine::ui::RegisterComponents();
  endless::RegisterComponents();
  engine::log::SetStderrEnabled(false);
  engine::physics::PhysicsWorld physics;
  engine::scene_format::SceneLibrary library(
      engine::scene_format::SceneLibrary::DefaultContentDir());
  {
    engine::Engine engine;
    engine.AddSystem(&physics);
    library.Install(engine);
    // Every template of the floor, drawn at random for each cell.
    engine::GameObject* root = engine.CreateDetached("LevelManager", nullptr, nullptr);
    auto* level = root->AddComponent<endless::LevelManager>();
    level->startSectionIndex = 0;
    auto* section =
        engine.CreateDetached("All", nullptr, root)->AddComponent<endless::RandomSection>();
    section->length = 1 << 30;
    for (const char* n : {"pillars", "poles", "towers", "pistons", "sliders", "calm", "gate_p4_w18",
                          "wall_m10_w24"}) {
      section->blocks.push_back(Block(n));
      if (!section->blocks.back()) {
        state.SkipWithError(("no block template " + std::string(n)).c_str());
        return;
      }
    }
    engine.Activate(root);
    // The craft and a game manager, which the sliders ask for the craft's speed; without its
    // screens the manager stays in the menus, which is all the floor needs here.
    engine.CreateObject("Player")->AddComponent<endless::PlayerControl>();
    engine.CreateObject("GameManager")->AddComponent<endless::GameManager>();
    engine.Frame(0);  // the first 25 blocks
    engine::physics::RaycastHit hit;
    for (auto _ : state) {
      level->GenerateBlocks();
      // The probe's first sweep brings the new colliders in.
      physics.SphereCast({0, 1.2f, 0}, 0.5f, {0, 0, 1}, 2, engine::physics::kAllLayers, hit);
      // A frame that makes no row of its own (the horizon is full): the starts of the new
      // objects and the destruction of the oldest row run.
      level->currentScrollPos = 1e6f;
      engine.Frame(0);
    }
    engine.Shutdown();
    engine.RemoveSystem(&physics);
  }
  engine::log::SetStderrEnabled(true);
}
BENCHMARK(BM_EndlessRowOfFiveBlocks)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
