// One fixed physics step with five driven four-wheel test vehicles on a triangle-mesh floor
// of 8,192 triangles (goal: under 0.25 ms). Reported as the median over repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/physics/testing/physics_test_context.h"

namespace {

using engine::Vec3;
using namespace engine::physics::testing;

void BM_FixedStepFiveVehiclesOnMesh(benchmark::State& state) {
  PhysicsTestContext ctx;
  ctx.CreateMeshFloor(64, 6.0f, [](float x, float z) {
    return 0.4f * std::sin(x * 0.07f) * std::cos(z * 0.05f);
  });
  std::vector<TestVehicle> cars;
  for (int i = 0; i < 5; ++i)
    cars.push_back(BuildTestVehicle(ctx.engine(), Vec3(-40.0f + 20.0f * i, 2.5f, 0)));
  for (auto& c : cars) c.Drive(1500, 0, 8);
  ctx.Simulate(100);  // settle and get moving
  int step = 0;
  for (auto _ : state) {
    // Vary the inputs so bodies stay awake and the tyres keep working.
    float steer = (step++ / 100) % 2 ? 8.0f : -8.0f;
    for (auto& c : cars) c.Drive(1500, 0, steer);
    ctx.Simulate(1);
  }
  benchmark::DoNotOptimize(cars[0].object->transform().position());
}
BENCHMARK(BM_FixedStepFiveVehiclesOnMesh)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
