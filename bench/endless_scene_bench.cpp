// Loading the endless-run scene, headless, until its first frame has run: parse, build every
// object, then the frame in which every component starts and the level lays its first five
// rows (goal: under 150 ms). The engine and its systems exist before the clock starts.
#include <benchmark/benchmark.h>

#include <memory>

#include "endless/register.h"
#include "engine/audio/register_components.h"
#include "engine/core/engine.h"
#include "engine/input/register_components.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register_components.h"
#include "engine/render/register_components.h"
#include "engine/scene_format/scene_library.h"
#include "engine/ui/register_components.h"

namespace {

void BM_LoadEndlessSceneToFirstFrame(benchmark::State& state) {
  static const bool registered = [] {
    engine::render::RegisterComponents();
    engine::ui::RegisterComponents();
    engine::input::RegisterComponents();
    engine::audio::RegisterComponents();
    engine::physics::RegisterComponents();
    endless::RegisterComponents();
    return true;
  }();
  (void)registered;
  engine::scene_format::SceneLibrary library(
      engine::scene_format::SceneLibrary::DefaultContentDir());
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<engine::Engine>();
    engine::physics::PhysicsWorld physics;
    engine->scenes().set_deterministic(true);
    engine->AddSystem(&physics);
    library.Install(*engine);
    state.ResumeTiming();
    const bool ok = engine->scenes().LoadScene("endless");
    if (ok) engine->Frame(1.0 / 60.0);
    state.PauseTiming();
    if (!ok) {
      state.SkipWithError("the endless scene did not load");
      return;
    }
    engine->Shutdown();
    engine->RemoveSystem(&physics);
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadEndlessSceneToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
