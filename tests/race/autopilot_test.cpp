#include "race/autopilot.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/virtual_input.h"
#include "race/register.h"
#include "race/waypoint_progress_tracker.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_user_control.h"
#include "vehicles/register.h"

namespace {

using engine::Vec3;
using engine::input::VirtualInput;

// The autopilot keeps the trucks it found between frames; a truck destroyed meanwhile, in the
// frame before it looks again or earlier, must drop out of what it sees.
class AutopilotCache : public ::testing::Test {
 protected:
  void SetUp() override {
    vehicles::RegisterComponents();
    race::RegisterComponents();
    engine::Registry::Global().Add<engine::vehicle::WaypointCircuit>();
    engine::log::SetStderrEnabled(false);
    engine::GameObject* route = engine.CreateDetached("route", nullptr, nullptr);
    circuit = route->AddComponent<engine::vehicle::WaypointCircuit>();
    const Vec3 corners[6] = {{0, 0, 0},     {60, 0, 0},   {120, 0, 0},
                             {120, 0, 100}, {60, 0, 100}, {0, 0, 100}};
    for (const Vec3& c : corners) {
      engine::GameObject* w = engine.CreateObject("wp", route);
      w->transform().set_position(c);
      circuit->waypoints.push_back(&w->transform());
    }
    engine.Activate(route);
    player = Truck("player", {30, 0, 0});
    player->AddComponent<CarUserControlmy>();
    player->AddComponent<WaypointProgressTracker>()->circuit = circuit;
    rival = Truck("rival", {39, 0, 0});  // 9 m ahead on the line: the autopilot holds back
    autopilot.set_enabled(true);
    autopilot.set_line(0);
    engine.AddSystem(&autopilot);
  }
  void TearDown() override {
    autopilot.set_enabled(false);
    engine.RemoveSystem(&autopilot);
    engine::log::SetStderrEnabled(true);
  }
  engine::GameObject* Truck(const std::string& name, Vec3 at) {
    engine::GameObject* truck = engine.CreateObject(name);
    truck->AddComponent<CarController>()->m_Topspeed = 100;
    truck->transform().set_position(at);
    truck->transform().set_rotation(engine::math::LookRotation(Vec3(1, 0, 0)));
    return truck;
  }
  float Pedal() {
    engine.Frame(1.0 / 60.0);
    return VirtualInput::Of(engine).GetAxisRaw("Vertical");
  }

  engine::Engine engine;
  race::Autopilot autopilot;
  engine::vehicle::WaypointCircuit* circuit = nullptr;
  engine::GameObject* player = nullptr;
  engine::GameObject* rival = nullptr;
};

// Frames between the Destroy call and the autopilot's next look: 0 (the rival is still in
// memory then), or after it was freed.
class AutopilotRivalGone : public AutopilotCache, public ::testing::WithParamInterface<int> {};

TEST_P(AutopilotRivalGone, NoLongerHoldsTheTruckBack) {
  Pedal();
  EXPECT_LT(Pedal(), 0.5f);  // behind the rival, pedal eased
  engine.Destroy(rival);
  for (int i = 0; i < GetParam(); ++i) engine.Frame(1.0 / 60.0);
  EXPECT_GT(Pedal(), 0.9f);  // the road ahead is clear now
}

INSTANTIATE_TEST_SUITE_P(FramesSince, AutopilotRivalGone, ::testing::Values(0, 1, 3));

TEST_F(AutopilotCache, ThePlayerTruckDestroyedIsFoundAgainWhenAnotherComes) {
  EXPECT_LT(Pedal(), 0.5f);
  engine.Destroy(player);
  Pedal();
  Pedal();
  engine.Destroy(rival);
  engine::GameObject* next = Truck("next", {30, 0, 0});
  next->AddComponent<CarUserControlmy>();
  next->AddComponent<WaypointProgressTracker>()->circuit = circuit;
  Pedal();
  EXPECT_GT(Pedal(), 0.9f);
}

TEST_F(AutopilotCache, ATruckAlongsideNeverPushesItOffTheRoad) {
  // Level with a rival 2.2 m to its right, near the left edge: the clearance it keeps from the
  // rival would lie beyond the edge. It settles at the edge instead of easing on out of the
  // road. The route runs along +x, so metres left of it are +z; the frames stop short of the
  // stuck reflex (the trucks stand still here).
  autopilot.set_line(-1);
  player->transform().set_position({30, 0, 4.8f});
  rival->transform().set_position({30, 0, 2.6f});
  auto steer = [&] { return VirtualInput::Of(engine).GetWheelAxis(CarUserControlmy::kWheelName); };
  for (int i = 0; i < 40; ++i) Pedal();
  const float settled = steer();
  for (int i = 0; i < 30; ++i) Pedal();
  EXPECT_NEAR(steer(), settled, 0.02f);
}

}  // namespace
