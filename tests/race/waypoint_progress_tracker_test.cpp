/*
 * Checks lap counting, stopping, route progress and the aiming target of the waypoint tracker
 * without driving any physics. Trucks are placed straight onto the waypoints of a six-point loop,
 * and one frame after each move lets the tracker react. Laps are counted at waypoint 0 and a
 * finished truck is stopped at waypoint 1, so the tests visit the points in route order.
 * Game_man::finished and the log capture are shared between tests and are reset in SetUp.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "race/game_man.h"
#include "race/register.h"
#include "race/waypoint_progress_tracker.h"
#include "vehicles/car_ai_control.h"
#include "vehicles/car_controller.h"
#include "vehicles/register.h"

namespace {

using engine::Vec3;

// Counts "ActivateHUD" on "game_man".
class HudProbe : public engine::Component {
  ENGINE_COMPONENT(HudProbe)
 public:
  int activations = 0;
  void ActivateHUD() { ++activations; }
};
// Makes the method reachable by its message name, which is how the tracker's call arrives here.
void HudProbe::Reflect(engine::TypeBuilder<HudProbe>& t) {
  t.Operation("ActivateHUD", &HudProbe::ActivateHUD);
}

class LapTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    vehicles::RegisterComponents();
    race::RegisterComponents();
    engine::Registry::Global().Add<engine::vehicle::WaypointCircuit>();
    engine::Registry::Global().Add<HudProbe>();
    engine::log::SetStderrEnabled(false);
    // Earlier tests may have logged the same text; without this, the search for "Stop car" could
    // match one of their lines.
    engine::log::ClearCapture();
    Game_man::finished = false;
    hud = engine.CreateObject("game_man")->AddComponent<HudProbe>();
    // The route stays detached until its six waypoints are in the list, so the circuit starts with
    // the complete loop.
    engine::GameObject* route = engine.CreateDetached("route", nullptr, nullptr);
    circuit = route->AddComponent<engine::vehicle::WaypointCircuit>();
    for (int i = 0; i < 6; ++i) {
      engine::GameObject* w = engine.CreateObject("wp_" + std::to_string(i), route);
      w->transform().set_position(corners[i]);
      circuit->waypoints.push_back(&w->transform());
    }
    engine.Activate(route);
  }
  void TearDown() override { engine::log::SetStderrEnabled(true); }

  // Builds a truck with everything the tracker needs before activation. It starts 30 m short of
  // waypoint 0, well outside the threshold of 4, so no lap is counted yet. The lap count is sent
  // as a message after the first frame, when the tracker has started.
  WaypointProgressTracker* MakeTruck(const std::string& name, bool ai, int laps) {
    engine::GameObject* truck = engine.CreateDetached(name, nullptr, nullptr);
    truck->AddComponent<CarController>();
    // Set to driving by hand, so that a later false can only come from the truck being switched
    // off.
    if (ai) truck->AddComponent<CarAIControl>()->m_Driving = true;
    auto* tracker = truck->AddComponent<WaypointProgressTracker>();
    tracker->circuit = circuit;
    tracker->progressStyle = ProgressStyle::PointToPoint;
    tracker->pointToPointThreshold = 4;
    truck->transform().set_position({0, 0, -30});  // short of waypoint 0
    engine.Activate(truck);
    engine.Frame(1.0 / 60.0);
    engine.SendMessage(truck, "Setlaps", engine::Value(laps));
    return tracker;
  }
  // Drives the truck onto waypoint i (at an offset) and runs a frame.
  void Visit(WaypointProgressTracker* t, int i, float offset = 0) {
    // The index wraps, so 6 means waypoint 0 again. The offset shifts the truck along x, which
    // gives an exact distance from the waypoint.
    t->transform()->set_position(corners[i % 6] + Vec3(offset, 0, 0));
    engine.Frame(1.0 / 60.0);
  }

  // A rectangle of 120 by 100 m with an extra point halfway along each long side.
  const Vec3 corners[6] = {{0, 0, 0},     {60, 0, 0},   {120, 0, 0},
                           {120, 0, 100}, {60, 0, 100}, {0, 0, 100}};
  engine::Engine engine;
  engine::vehicle::WaypointCircuit* circuit = nullptr;
  HudProbe* hud = nullptr;
};

// The count rises when a lap begins, not when it ends: the first pass of waypoint 0 already makes
// it 1. Three full laps therefore need a fourth pass, which leaves the count at 3 and marks the
// race as over.
TEST_F(LapTracking, ThreeLapsCountedThenTheTruckStopsAtWaypointOne) {
  WaypointProgressTracker* t = MakeTruck("player_truck", false, 3);
  EXPECT_EQ(t->curlapno, 0);
  for (int lap = 1; lap <= 3; ++lap) {
    Visit(t, 0);
    EXPECT_EQ(t->curlapno, lap);
    EXPECT_FALSE(t->raceover);
    for (int w = 1; w < 6; ++w) Visit(t, w);
  }
  Visit(t, 0);  // the fourth pass of the start point
  EXPECT_EQ(t->curlapno, 3);
  EXPECT_TRUE(t->raceover);
  EXPECT_FALSE(Game_man::finished);
  // The pass of the start point only marks the end; the player's truck is stopped, and the whole
  // race finished, at the next waypoint.
  Visit(t, 1);
  EXPECT_TRUE(Game_man::finished);
  EXPECT_TRUE(engine::log::CaptureContains("Stop car"));
  auto* car = t->GetComponent<CarController>();
  EXPECT_FALSE(car->candrive);
  EXPECT_EQ(car->m_FullTorqueOverAllWheels, 0);
  EXPECT_EQ(hud->activations, 4);  // every pass of the start point, not only the first
}

TEST_F(LapTracking, AnAiTruckIsSwitchedOffAndNeverActivatesTheHud) {
  WaypointProgressTracker* t = MakeTruck("ai_truck_1", true, 1);
  // Seven visits: the loop once round, then index 6 wraps to waypoint 0 and ends the single lap.
  for (int w = 0; w <= 6; ++w) Visit(t, w);  // lap 1, then the start point again
  Visit(t, 1);
  EXPECT_FALSE(t->GetComponent<CarAIControl>()->m_Driving);
  // An AI truck that finishes must not end the race for the player.
  EXPECT_FALSE(Game_man::finished);
  EXPECT_EQ(hud->activations, 0);
}

TEST_F(LapTracking, ZeroLapsStopsAtWaypointOneOfTheFirstLap) {
  WaypointProgressTracker* t = MakeTruck("player_truck", false, 0);
  // With no laps to drive, the first pass of the start point already ends the race, so the count
  // never leaves 0.
  Visit(t, 0);
  EXPECT_TRUE(t->raceover);
  EXPECT_EQ(t->curlapno, 0);
  Visit(t, 1);
  EXPECT_TRUE(Game_man::finished);
}

TEST_F(LapTracking, TheThresholdIsStrict) {
  WaypointProgressTracker* t = MakeTruck("player_truck", false, 3);
  // At exactly 4 m the waypoint is not reached; at 3.99 m it is, and since it is waypoint 0 the
  // same frame also counts the lap.
  Visit(t, 0, 4.0f);  // exactly the threshold away: not reached
  EXPECT_EQ(t->progressNum, 0);
  Visit(t, 0, 3.99f);
  EXPECT_EQ(t->progressNum, 1);
  EXPECT_EQ(t->curlapno, 1);
}

TEST_F(LapTracking, ProgressGrowsAlongTheRouteAndNeverShrinks) {
  WaypointProgressTracker* t = MakeTruck("player_truck", false, 5);
  float last = 0;
  for (int lap = 0; lap < 2; ++lap)
    for (int w = 0; w < 6; ++w) {
      // Ten steps per side, 6 m on the short ones and 10 m on the long ones. The last step of a
      // side lands on its far corner, so the check also covers the change from one side to the
      // next, where a distance along the route could jump back.
      for (int s = 1; s <= 10; ++s) {
        Vec3 a = corners[w], b = corners[(w + 1) % 6];
        t->transform()->set_position(a + (b - a) * (s / 10.0f));
        engine.Frame(1.0 / 60.0);
        EXPECT_GE(t->ProgDis(), last);
        last = t->ProgDis();
      }
    }
  // The margin is a tenth of one lap, so a lap missed or counted twice would fail.
  EXPECT_NEAR(t->ProgDis(), 2 * circuit->length(), 0.1 * circuit->length());
}

TEST_F(LapTracking, ATargetIsCreatedWhenNoneIsSet) {
  WaypointProgressTracker* t = MakeTruck("ai_truck_2", true, 3);
  ASSERT_NE(t->target, nullptr);
  // The created target carries the truck's name, which tells the targets of several trucks apart.
  EXPECT_EQ(t->target->game_object()->name(), "ai_truck_2 Waypoint Target");
  EXPECT_EQ(t->target->position(), corners[0]);
}

TEST_F(LapTracking, TheTargetStaysOnItsWaypointWhateverMovesUnderIt) {
  // A target under a parent object, as the race scenes keep them.
  engine::GameObject* targets = engine.CreateObject("targets");
  engine::GameObject* aim = engine.CreateObject("aim", targets);
  engine::GameObject* truck = engine.CreateDetached("ai_truck", nullptr, nullptr);
  truck->AddComponent<CarController>();
  auto* t = truck->AddComponent<WaypointProgressTracker>();
  t->circuit = circuit;
  t->progressStyle = ProgressStyle::PointToPoint;
  // A target of its own, so the tracker uses this one instead of creating another.
  t->target = &aim->transform();
  // The truck never moves and stays at least 27 m from waypoint 0, so that point remains the one
  // aimed at throughout.
  truck->transform().set_position({0, 0, -30});
  engine.Activate(truck);
  engine::Transform& wp = *circuit->waypoints[0];
  // Runs a single frame, then compares world position and forward direction, so each disturbance
  // has to be corrected in the very next frame.
  auto on_waypoint = [&] {
    engine.Frame(1.0 / 60.0);
    return glm::length(aim->transform().position() - wp.position()) < 1e-4f &&
           glm::length(aim->transform().forward() - wp.forward()) < 1e-4f;
  };
  EXPECT_TRUE(on_waypoint());
  EXPECT_TRUE(on_waypoint());  // a frame that finds everything in place
  wp.set_position(wp.position() + Vec3(0, 0, -3));
  EXPECT_TRUE(on_waypoint()) << "the waypoint moved";
  wp.set_rotation(engine::math::EulerDegrees({0, 30, 0}));
  EXPECT_TRUE(on_waypoint()) << "the waypoint turned";
  // Moving the parent carries the target along while its local position stays the same, so a
  // tracker that only watched local values or the waypoint would miss it.
  targets->transform().set_position({5, 1, 2});
  EXPECT_TRUE(on_waypoint()) << "the targets' parent moved";
  targets->transform().set_rotation(engine::math::EulerDegrees({0, -45, 0}));
  EXPECT_TRUE(on_waypoint()) << "the targets' parent turned";
  aim->transform().set_local_position({9, 9, 9});
  EXPECT_TRUE(on_waypoint()) << "something else moved the target";
  aim->transform().set_local_rotation(engine::math::EulerDegrees({10, 0, 0}));
  EXPECT_TRUE(on_waypoint()) << "something else turned the target";
  // Leaving the parent changes which space the local values are measured in, so the pose has to
  // hold without relying on the old parent.
  aim->transform().SetParent(nullptr);
  EXPECT_TRUE(on_waypoint()) << "the target left its parent";
}

}  // namespace
