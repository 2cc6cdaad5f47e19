// Tween runner figures: one frame advancing 10,000 running tweens, and what it allocates.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "endless/tween/register.h"
#include "endless/tween/simple_tweener.h"
#include "engine/core/engine.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every allocation of the process, so the benchmark can show that a frame makes none.
// (The standard library's operator delete frees with std::free, which this pairs with.)
// Kept out of line: inlined, the compiler would pair the malloc with operator delete and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

namespace {

// 10,000 tweens that outlast the run (a mix of the value types a scene tweens: opacities,
// anchored positions, scales and count-ups), each advanced and set once a frame.
void BM_FrameWith10000RunningTweens(benchmark::State& state) {
  SimpleTween::RegisterComponents();
  engine::Engine engine;
  engine::GameObject* target = engine.CreateObject("target");
  constexpr int kTweens = 10000;
  std::vector<float> alphas(kTweens / 2);
  std::vector<engine::Vec2> positions(kTweens / 4);
  std::vector<engine::Vec3> scales(kTweens / 8);
  std::vector<int32_t> counts(kTweens - alphas.size() - positions.size() - scales.size());
  using SimpleTween::SimpleTweener;
  for (float& a : alphas)
    SimpleTweener::AddTween<float>(
        target, [&a] { return a; }, [&a](float v) { a = v; }, 1.0f, 1e9f);
  for (engine::Vec2& p : positions)
    SimpleTweener::AddTween<engine::Vec2>(
        target, [&p] { return p; }, [&p](engine::Vec2 v) { p = v; }, engine::Vec2(0, -30), 1e9f)
        ->UseRealTime(true);
  for (engine::Vec3& s : scales)
    SimpleTweener::AddTween<engine::Vec3>(
        target, [&s] { return s; }, [&s](engine::Vec3 v) { s = v; }, engine::Vec3(1.5f), 1e9f)
        ->Ease(SimpleTween::Easing::EaseKick);
  for (int32_t& c : counts)
    SimpleTweener::AddTween<int32_t>(
        target, [&c] { return c; }, [&c](int32_t v) { c = v; }, 5000, 1e9f)
        ->Ease(SimpleTween::Easing::EaseLinear);
  engine.Frame(1.0 / 60.0);

  const long before = g_allocations.load();
  for (auto _ : state) engine.Frame(1.0 / 60.0);
  const long allocations = g_allocations.load() - before;

  state.SetItemsProcessed(state.iterations() * kTweens);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["active"] = SimpleTweener::instance->activeTweens;
}
BENCHMARK(BM_FrameWith10000RunningTweens)->Unit(benchmark::kMicrosecond);

}  // namespace
