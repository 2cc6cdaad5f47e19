// Renderer benchmarks: run under a display (xvfb-run -a -s "-screen 0 1280x720x24").
//   BM_BusyFrame   200 meshes of one shared mesh (drawn instanced) on a ground plane,
//                  ~100,000 triangles, 300 UI quads, shadows and fog at 1280x720; reports the
//                  main thread's CPU time inside the renderer per frame (draw_cpu_ms), whole
//                  frames per second including the swap (fps) and the draw calls made.
//   BM_DrawCalls   the same 200 meshes and 300 quads with 12-triangle boxes: what the
//                  renderer's own code and the driver's per-draw cost take, with little
//                  vertex work (llvmpipe shades vertices on the calling thread).
//   BM_EmptyFrame  sky and UI only: the floor cost of a menu frame.
// process_cpu_ms counts every thread, llvmpipe's rasteriser threads included.
// Use --benchmark_repetitions=5 --benchmark_report_aggregates_only=true for medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/primitives.h"
#include "engine/render/register_components.h"
#include "engine/render/renderer.h"

namespace {

using namespace engine;
using namespace engine::render;

struct Bench {
  Engine engine;
  std::unique_ptr<Renderer> renderer;
  ui::DrawList widgets;

  bool Open() {
    RegisterComponents();
    log::SetStderrEnabled(false);
    RendererOptions o;
    o.width = 1280;
    o.height = 720;
    renderer = std::make_unique<Renderer>(engine, o);
    if (!renderer->Open()) {
      std::fprintf(stderr, "render_bench: %s (run under xvfb-run -a)\n", renderer->error().c_str());
      return false;
    }
    engine.AddSystem(renderer.get());
    engine.CreateObject("settings")->AddComponent<RenderSettings>();
    GameObject* sun = engine.CreateObject("sun");
    sun->transform().set_euler_angles(Vec3(50, -30, 0));
    sun->AddComponent<Light>();
    GameObject* cam = engine.CreateObject("camera");
    cam->transform().set_position(Vec3(0, 12, -30));
    cam->transform().set_euler_angles(Vec3(20, 0, 0));
    cam->AddComponent<Camera>();
    // 300 widget quads in rows, as a busy HUD would have.
    for (int i = 0; i < 300; ++i) {
      float x = 10 + (i % 30) * 42.0f, y = 10 + (i / 30) * 40.0f;
      uint32_t base = static_cast<uint32_t>(widgets.vertices.size());
      Color c(0.1f, 0.1f, 0.1f, 0.5f);
      widgets.vertices.push_back({{x, y}, {0, 0}, c});
      widgets.vertices.push_back({{x + 36, y}, {1, 0}, c});
      widgets.vertices.push_back({{x + 36, y + 30}, {1, 1}, c});
      widgets.vertices.push_back({{x, y + 30}, {0, 1}, c});
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) widgets.indices.push_back(base + k);
    }
    widgets.commands.push_back(
        {nullptr, 0, static_cast<uint32_t>(widgets.indices.size()), Vec4(0)});
    renderer->AddOverlaySource(
        [this](std::vector<const ui::DrawList*>& out) { out.push_back(&widgets); });
    return true;
  }

  void AddMeshes(int count, int triangles_each) {
    // A sphere of r rings and s segments has 2 s (r - 1) triangles.
    int segments = 17, rings = triangles_each / (2 * segments) + 1;
    auto mesh = std::make_shared<Mesh>(triangles_each <= 12 ? MakeBox()
                                                            : MakeSphere(0.8f, rings, segments));
    engine.CreateObject("ground")->AddComponent<MeshRenderer>()->set_mesh(
        std::make_shared<Mesh>(MakePlane(200, 200, 1)));
    engine.Find("ground")->GetComponent<MeshRenderer>()->cast_shadows = false;
    for (int i = 0; i < count - 1; ++i) {
      GameObject* o = engine.CreateObject("ball");
      o->transform().set_position(Vec3((i % 20) * 2.5f - 25, 1, (i / 20) * 2.5f));
      o->AddComponent<MeshRenderer>()->set_mesh(mesh);
    }
  }
};

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void Run(benchmark::State& state, Bench& b) {
  double cpu_ms = 0;
  int64_t frames = 0;
  double process0 = ProcessCpuMs();
  GameObject* cam = b.engine.Find("camera");
  for (auto _ : state) {
    // The camera sways a little, as in a race, so every frame is new and drawn.
    cam->transform().set_euler_angles(Vec3(20, 0.5f * std::sin(frames * 0.1f), 0));
    b.engine.Frame(1.0 / 60);
    cpu_ms += b.renderer->last_draw_cpu_ms();
    ++frames;
  }
  double process_ms = ProcessCpuMs() - process0;
  state.counters["draw_cpu_ms"] = frames ? cpu_ms / frames : 0;
  state.counters["process_cpu_ms"] = frames ? process_ms / frames : 0;
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = b.renderer->stats().draw_calls;
  state.counters["triangles"] = static_cast<double>(b.renderer->stats().triangles);
}

void BM_BusyFrame(benchmark::State& state) {
  Bench b;
  if (!b.Open()) return state.SkipWithError("no display");
  b.AddMeshes(200, 500);
  for (int i = 0; i < 5; ++i) b.engine.Frame(1.0 / 60);  // uploads happen here
  Run(state, b);
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_DrawCalls(benchmark::State& state) {
  Bench b;
  if (!b.Open()) return state.SkipWithError("no display");
  b.AddMeshes(200, 12);
  for (int i = 0; i < 5; ++i) b.engine.Frame(1.0 / 60);
  Run(state, b);
}
BENCHMARK(BM_DrawCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_EmptyFrame(benchmark::State& state) {
  Bench b;
  if (!b.Open()) return state.SkipWithError("no display");
  for (int i = 0; i < 5; ++i) b.engine.Frame(1.0 / 60);
  Run(state, b);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
