// The proving ground as the game loads it (the real scene, prefabs and track, the app's
// component types, a physics world; no renderer, audio or input): one fixed step with the five
// trucks racing (goal: under 0.25 ms), and a whole three-lap race of the four AI trucks run
// headless, reported as simulated seconds per wall-clock second (goal: over 500).
// Loading each race scene is measured too. Reported as medians over repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/register_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/scene_format/scene_library.h"
#include "engine/render/flat_weld.h"
#include "race/waypoint_progress_tracker.h"
#include "tracks/track_builder.h"
#include "tracks/track_data.h"
#include "vehicles/car_ai_control.h"
#include "vehicles/car_controller.h"

namespace {

constexpr int kAiTrucks = 4;
constexpr int kLaps = 3;
constexpr double kStep = engine::kFixedStep;  // one frame = exactly one fixed step
constexpr double kRaceLimit = 1200;           // simulated seconds before a race counts as stuck

// One loaded proving ground with its four AI trucks started on a race of kLaps laps.
class RaceSession {
 public:
  explicit RaceSession(uint64_t seed)
      : library_(engine::scene_format::SceneLibrary::DefaultContentDir()) {
    static const bool registered = [] {
      app::RegisterComponents();
      return true;
    }();
    (void)registered;
    engine_.random().Seed(seed);
    engine_.scenes().set_deterministic(true);
    engine_.AddSystem(&physics_);
    library_.Install(engine_);
    ok_ = engine_.scenes().LoadScene("proving_ground");
    for (int i = 0; ok_ && engine_.scenes().loading() && i < 600; ++i) engine_.Frame(kStep);
    ok_ = ok_ && !engine_.scenes().loading();
    for (int i = 0; ok_ && i < kAiTrucks; ++i) {
      engine::GameObject* truck = engine_.Find("ai_truck_" + std::to_string(i + 1));
      ai_[i] = truck ? truck->GetComponent<CarAIControl>() : nullptr;
      tracker_[i] = truck ? truck->GetComponent<WaypointProgressTracker>() : nullptr;
      ok_ = ai_[i] && tracker_[i];
      if (!ok_) break;
      ai_[i]->Setdriving(true);
      tracker_[i]->Setlaps(kLaps);
    }
    if (engine::GameObject* player = engine_.Find("player_truck"))
      if (auto* car = player->GetComponent<CarController>()) car->Setcandrive(true);
  }
  ~RaceSession() {
    engine_.Shutdown();
    engine_.RemoveSystem(&physics_);
  }

  bool ok() const { return ok_; }
  void Step() { engine_.Frame(kStep); }
  double time() const { return engine_.time().time(); }
  // Every AI truck has run its laps and been switched off.
  bool Finished() const {
    for (int i = 0; i < kAiTrucks; ++i)
      if (!tracker_[i]->raceover || ai_[i]->m_Driving) return false;
    return true;
  }

 private:
  engine::Engine engine_;
  engine::physics::PhysicsWorld physics_;
  engine::scene_format::SceneLibrary library_;
  CarAIControl* ai_[kAiTrucks] = {};
  WaypointProgressTracker* tracker_[kAiTrucks] = {};
  bool ok_ = false;
};

void BM_RaceFixedStepFiveTrucks(benchmark::State& state) {
  RaceSession race(1);
  if (!race.ok()) {
    state.SkipWithError("the proving ground did not load");
    return;
  }
  for (int i = 0; i < 500; ++i) race.Step();  // off the grid and up to speed
  for (auto _ : state) race.Step();
}
BENCHMARK(BM_RaceFixedStepFiveTrucks)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RaceThreeLapsHeadless(benchmark::State& state) {
  double simulated = 0;
  bool finished = true;
  uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto race = std::make_unique<RaceSession>(seed++);
    if (!race->ok()) {
      state.SkipWithError("the proving ground did not load");
      return;
    }
    const double start = race->time();
    state.ResumeTiming();
    while (!race->Finished() && race->time() - start < kRaceLimit) race->Step();
    simulated += race->time() - start;
    finished = finished && race->Finished();
    state.PauseTiming();
    race.reset();
    state.ResumeTiming();
  }
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["sim_s_per_race"] =
      benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
  state.counters["all_finished"] = finished ? 1 : 0;
}
BENCHMARK(BM_RaceThreeLapsHeadless)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

// Loading a race scene as the race selection does, headless: parse, build every object, the
// circuit's meshes and colliders, the trucks and the race screens, until the load is done
// (goal: under 250 ms). The engine and its systems exist before the clock starts.
void BM_LoadRaceScene(benchmark::State& state) {
  const std::string scene = "race_scene_" + std::to_string(state.range(0));
  static const bool registered = [] {
    app::RegisterComponents();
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
    bool ok = engine->scenes().LoadScene(scene);
    for (int i = 0; ok && engine->scenes().loading() && i < 600; ++i) engine->Frame(kStep);
    state.PauseTiming();
    if (!ok || engine->scenes().loading()) {
      state.SkipWithError("the race scene did not load");
      return;
    }
    engine->Shutdown();
    engine->RemoveSystem(&physics);
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadRaceScene)
    ->DenseRange(1, 5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// What the upload adds to a race's load: the GPU's vertices of every mesh of a circuit's
// track (road, terrain, scenery near and far, gantry), welded as the renderer sends them.
void BM_WeldCircuitMeshes(benchmark::State& state) {
  std::string error;
  auto data = tracks::LoadTrackFile(
      tracks::TrackDir() + "/race_" + std::to_string(state.range(0)) + ".json", error);
  if (!data) {
    state.SkipWithError(error.c_str());
    return;
  }
  const tracks::TrackBuild build = tracks::BuildTrack(*data, {});
  std::vector<const engine::render::Mesh*> meshes;
  for (const auto* list : {&build.road, &build.terrain, &build.scenery})
    for (const tracks::TrackPiece& p : *list)
      for (const auto& m : {p.mesh, p.lod_mesh})
        if (m) meshes.push_back(m.get());
  if (build.gantry) meshes.push_back(build.gantry.get());
  size_t vertices = 0, sent = 0;
  for (auto _ : state) {
    vertices = sent = 0;
    for (const engine::render::Mesh* m : meshes) {
      const engine::render::FlatWeld w = engine::render::WeldFlat(*m, false);
      vertices += m->vertices.size();
      sent += w.source.size();
      benchmark::DoNotOptimize(w.indices.data());
    }
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["sent"] = static_cast<double>(sent);
}
BENCHMARK(BM_WeldCircuitMeshes)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace
