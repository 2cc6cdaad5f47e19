// Engine core figures: frame dispatch, named messages, lookups by type, scene loading.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene_format/scene_library.h"

namespace {

class Spinner : public engine::Component {
  ENGINE_COMPONENT(Spinner)
 public:
  float angle = 0;
  float rate = 1;
  void Update() override { angle += rate * engine().time().delta_time(); }
  void Nudge() { angle += 1; }
};
void Spinner::Reflect(engine::TypeBuilder<Spinner>& t) {
  t.Field("angle", &Spinner::angle);
  t.Field("rate", &Spinner::rate);
  t.Operation("Nudge", &Spinner::Nudge);
}

class Tag : public engine::Component {
  ENGINE_COMPONENT(Tag)
 public:
  int id = 0;
  engine::Ref<engine::GameObject> other;
  void Nudge() { ++id; }
};
void Tag::Reflect(engine::TypeBuilder<Tag>& t) {
  t.Field("id", &Tag::id);
  t.Field("other", &Tag::other);
  t.Operation("Nudge", &Tag::Nudge);
}

void Register() {
  engine::Registry::Global().Add<Spinner>();
  engine::Registry::Global().Add<Tag>();
}

// One frame dispatching Update to 10,000 components (1,000 objects with 10 each would be
// the same count; one per object is the harder, less cache-friendly case).
void BM_FrameWith10000Updates(benchmark::State& state) {
  Register();
  engine::Engine engine;
  for (int i = 0; i < 10000; ++i) engine.CreateObject("o")->AddComponent<Spinner>();
  engine.Frame(1.0 / 60.0);
  for (auto _ : state) engine.Frame(0.001);  // no fixed step: Update, LateUpdate, queues
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10000Updates)->Unit(benchmark::kMicrosecond);

// One named message to an object with 4 components, two of which handle it.
void BM_NamedMessageToFourComponents(benchmark::State& state) {
  Register();
  engine::Engine engine;
  engine::GameObject* o = engine.CreateObject("game_man");
  o->AddComponent<Spinner>();
  o->AddComponent<Tag>();
  o->AddComponent<Tag>();
  o->AddComponent<Spinner>();
  for (auto _ : state) benchmark::DoNotOptimize(engine.SendMessage(o, "Nudge"));
}
BENCHMARK(BM_NamedMessageToFourComponents);

// Eight component types for an object that carries one of each.
#define BENCH_PART(N)                        \
  class Part##N : public engine::Component { \
    ENGINE_COMPONENT(Part##N)                \
  };                                         \
  void Part##N::Reflect(engine::TypeBuilder<Part##N>&) {}
BENCH_PART(1)
BENCH_PART(2)
BENCH_PART(3)
BENCH_PART(4)
BENCH_PART(5)
BENCH_PART(6)
BENCH_PART(7)
BENCH_PART(8)
#undef BENCH_PART

// The one component of a type among 10,000 objects that carry others (goal: under 1 us).
void BM_FindTheOneOfATypeAmong10000Objects(benchmark::State& state) {
  Register();
  engine::Registry::Global().Add<Part1>();
  engine::Engine engine;
  for (int i = 0; i < 10000; ++i) {
    engine::GameObject* o = engine.CreateObject("o");
    if (i == 7000)
      o->AddComponent<Part1>();
    else if (i % 2)
      o->AddComponent<Spinner>();
    else
      o->AddComponent<Tag>();
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine.FindObjectOfType<Part1>());
}
BENCHMARK(BM_FindTheOneOfATypeAmong10000Objects);

// GetComponent of the last of 8 components (goal: under 20 ns).
void BM_GetComponentOnObjectWith8Components(benchmark::State& state) {
  engine::Registry& registry = engine::Registry::Global();
  registry.Add<Part1>(), registry.Add<Part2>(), registry.Add<Part3>(), registry.Add<Part4>();
  registry.Add<Part5>(), registry.Add<Part6>(), registry.Add<Part7>(), registry.Add<Part8>();
  engine::Engine engine;
  engine::GameObject* o = engine.CreateObject("o");
  o->AddComponent<Part1>(), o->AddComponent<Part2>(), o->AddComponent<Part3>();
  o->AddComponent<Part4>(), o->AddComponent<Part5>(), o->AddComponent<Part6>();
  o->AddComponent<Part7>(), o->AddComponent<Part8>();
  for (auto _ : state) benchmark::DoNotOptimize(o->GetComponent<Part8>());
}
BENCHMARK(BM_GetComponentOnObjectWith8Components);

std::string WriteBigScene(int objects) {
  std::string path = "/tmp/truckrace_bench_scene_" + std::to_string(objects) + ".json";
  std::ofstream f(path);
  f << "{\"objects\": [\n";
  for (int i = 0; i < objects; ++i) {
    // Groups of ten: a parent with nine children referring back to it.
    if (i % 10 == 0) {
      if (i) f << "]},\n";
      f << "{\"name\": \"g" << i << "\", \"position\": [" << i << ", 0, 1], \"components\": ["
        << "{\"type\": \"Spinner\", \"settings\": {\"rate\": 2.5}}], \"children\": [";
    } else {
      if (i % 10 != 1) f << ",";
      f << "{\"name\": \"c" << i << "\", \"rotation\": [0, 90, 0], \"components\": [{\"type\": "
        << "\"Tag\", \"settings\": {\"id\": " << i << ", \"other\": \"g" << (i / 10 * 10) << "\"}}]}";
    }
  }
  f << "]}\n]}\n";
  return path;
}

// Loading a 5,000-object scene file: read, parse, build, activate.
void BM_Load5000ObjectScene(benchmark::State& state) {
  Register();
  engine::log::SetStderrEnabled(false);
  std::string path = WriteBigScene(5000);
  engine::scene_format::SceneLibrary library("/tmp");
  for (auto _ : state) {
    auto engine = std::make_unique<engine::Engine>();
    library.Install(*engine);
    if (!engine->scenes().LoadScene(path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(engine->object_count());
    state.PauseTiming();  // tearing the scene down is not part of loading it
    engine.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Load5000ObjectScene)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
