#include "race/truck_recovery.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/testing/physics_test_context.h"
#include "race/register.h"
#include "race/waypoint_progress_tracker.h"
#include "state/race_flags.h"
#include "tracks/circuit_track.h"
#include "tracks/register_components.h"
#include "vehicles/car_controller.h"
#include "vehicles/register.h"

namespace {

using engine::Vec3;

// The proving ground's circuit and one truck without a body, placed by hand: the recovery
// watches where it stands and puts it back on the road when it is lost.
class TruckRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    tracks::RegisterComponents();
    vehicles::RegisterComponents();
    race::RegisterComponents();
    engine::GameObject* root = ctx.engine().CreateObject("Circuit");
    root->SetActive(false);
    track = root->AddComponent<tracks::CircuitTrack>();
    std::string error;
    track->track.asset = tracks::LoadTrackFile(tracks::TrackDir() + "/proving_ground.json", error);
    track->track.name = "proving_ground";
    root->SetActive(true);
    ASSERT_TRUE(track->built()) << error;

    engine::GameObject* truck = ctx.engine().CreateObject("ai_truck_1");
    truck->SetActive(false);
    car = truck->AddComponent<CarController>();
    tracker = truck->AddComponent<WaypointProgressTracker>();
    tracker->circuit = track->circuit();
    tracker->progressStyle = ProgressStyle::PointToPoint;
    tracker->pointToPointThreshold = track->recommended_waypoint_threshold();
    recovery = truck->AddComponent<TruckRecovery>();
    truck->transform().set_position(Across(kAlong, 0));
    truck->SetActive(true);
    state::RaceFlags::racestart = true;
    ctx.Simulate(5);
  }
  void TearDown() override { state::RaceFlags::racestart = false; }

  // A point `across` metres right of the road's centre line, `along` metres round the lap.
  Vec3 Across(float along, float across) const {
    const engine::vehicle::RoutePoint rp = track->RoadPointAt(along);
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), rp.direction));
    return rp.position + right * across + Vec3(0, 1, 0);
  }
  void StandAt(float across) { recovery->transform()->set_position(Across(kAlong, across)); }
  void Seconds(float s) { ctx.Simulate(static_cast<int>(s / 0.02f + 0.5f)); }

  static constexpr float kAlong = 120;  // on the proving ground's first straight
  engine::physics::testing::PhysicsTestContext ctx;
  tracks::CircuitTrack* track = nullptr;
  CarController* car = nullptr;
  WaypointProgressTracker* tracker = nullptr;
  TruckRecovery* recovery = nullptr;
};

TEST_F(TruckRecoveryTest, ATruckBeyondTheBarrierIsPutBackOnTheRoad) {
  StandAt(-(track->barrier_line() + 3));
  Seconds(recovery->offRoadSeconds - 0.1f);
  EXPECT_EQ(recovery->recoveries, 0);
  Seconds(0.2f);
  ASSERT_EQ(recovery->recoveries, 1);
  EXPECT_EQ(recovery->lastReason, RecoveryReason::OffTheRoad);
  EXPECT_LT(track->DistanceFromRoad(recovery->transform()->position(), 50), 1);
  // Back on the road, the spell ends: it lasted from leaving the road to the recovery.
  Seconds(0.5f);
  EXPECT_NEAR(recovery->longestOffRoad, recovery->offRoadSeconds, 0.05f);
  EXPECT_EQ(recovery->recoveries, 1);
}

TEST_F(TruckRecoveryTest, TheRoadsEdgeKerbsAndRunOffNeverCountAsOffTheRoad) {
  const float brushing_the_barrier = track->barrier_line() - 1.2f;
  for (float across : {track->road_width() / 2, track->drivable_half_width() + 0.5f,
                       brushing_the_barrier, -brushing_the_barrier}) {
    StandAt(across);
    Seconds(recovery->offRoadSeconds * 2);
    EXPECT_EQ(recovery->recoveries, 0) << across;
  }
  // A run-off excursion inside the barriers is not a spell off the road.
  EXPECT_EQ(recovery->longestOffRoad, 0);
}

TEST_F(TruckRecoveryTest, OffTheRoadCountsOnlyWhileTheRaceRuns) {
  // The countdown: the race has not started.
  state::RaceFlags::racestart = false;
  StandAt(track->barrier_line() + 3);
  Seconds(recovery->offRoadSeconds * 2);
  EXPECT_EQ(recovery->recoveries, 0);
  EXPECT_EQ(recovery->longestOffRoad, 0);
  // The truck's own race is over.
  state::RaceFlags::racestart = true;
  tracker->raceover = true;
  Seconds(recovery->offRoadSeconds * 2);
  EXPECT_EQ(recovery->recoveries, 0);
  // Racing again, the time starts from nothing.
  tracker->raceover = false;
  Seconds(recovery->offRoadSeconds - 0.1f);
  EXPECT_EQ(recovery->recoveries, 0);
  Seconds(0.2f);
  EXPECT_EQ(recovery->lastReason, RecoveryReason::OffTheRoad);
}

TEST_F(TruckRecoveryTest, ASpellOffTheRoadLastsFromLeavingTheRoadToComingBack) {
  // Off the kerbs for a second inside the barriers, beyond them for a second, back on the road
  // by itself: two seconds off the road.
  StandAt(track->drivable_half_width() + 1);
  Seconds(1);
  StandAt(track->barrier_line() + 2);
  Seconds(1);
  StandAt(0);
  Seconds(0.5f);
  EXPECT_EQ(recovery->recoveries, 0);
  EXPECT_NEAR(recovery->longestOffRoad, 2, 0.05f);
  // A shorter spell later does not shorten the longest.
  StandAt(track->barrier_line() + 2);
  Seconds(0.5f);
  StandAt(0);
  Seconds(0.5f);
  EXPECT_NEAR(recovery->longestOffRoad, 2, 0.05f);
}

TEST_F(TruckRecoveryTest, ATruckCreepingOffTheRoadIsCaughtOnTime) {
  // Sideways a tenth of a metre a step from the centre line to beyond the barriers and on: the
  // checks see every line it crosses in the step it crosses it, however slowly it creeps.
  const float beyond = track->barrier_line() + recovery->offRoadMargin;
  int left_road = -1, passed_line = -1;
  for (int step = 0; step < 400 && recovery->recoveries == 0; ++step) {
    StandAt(-0.1f * static_cast<float>(step));
    ctx.Simulate(1);
    if (recovery->recoveries > 0) break;
    const float offset = track->DistanceFromRoad(recovery->transform()->position(), beyond + 1);
    ASSERT_NEAR(recovery->road_offset(), offset, 1e-4f) << step;
    if (left_road < 0 && offset > track->drivable_half_width()) left_road = step;
    if (passed_line < 0 && offset > beyond) passed_line = step;
    if (passed_line < 0) continue;
    // Beyond the line for as many steps as the reason's time: recovered in the step after.
    const float beyond_for = 0.02f * static_cast<float>(step - passed_line + 1);
    ASSERT_LE(beyond_for, recovery->offRoadSeconds + 0.021f) << step;
  }
  ASSERT_EQ(recovery->recoveries, 1);
  EXPECT_EQ(recovery->lastReason, RecoveryReason::OffTheRoad);
  ASSERT_GE(passed_line, 0);
  Seconds(0.5f);
  // The spell ran from leaving the kerbs to the recovery.
  const float spell = recovery->offRoadSeconds + 0.02f * static_cast<float>(passed_line - left_road);
  EXPECT_NEAR(recovery->longestOffRoad, spell, 0.05f);
}

}  // namespace

namespace {

TEST_F(TruckRecoveryTest, PutBackNeverBeyondTheWaypointItHeadsFor) {
  // Stuck behind the start line before its first lap, with trucks on the three spots at the
  // line: put down further on, past the start waypoint's reach, it would never count the lap.
  tracker->pointToPointThreshold = 9;
  tracker->Setlaps(3);
  tracker->Reset();
  StandAt(0);
  recovery->transform()->set_position(Across(-12, 0));
  for (float across : {0.0f, -3.5f, 3.5f}) {
    engine::GameObject* other = ctx.engine().CreateObject("parked");
    other->AddComponent<TruckRecovery>();
    other->transform().set_position(Across(0, across));
  }
  ctx.Simulate(2);
  ASSERT_EQ(tracker->curlapno, 0);
  recovery->RecoverNow();
  // Driven on along the road from where it was put down, it reaches the start waypoint.
  const engine::vehicle::RoutePoint start = track->RoadPointAt(0);
  const float from = glm::dot(recovery->transform()->position() - start.position, start.direction);
  for (float along = from; along < 30; along += 1) {
    recovery->transform()->set_position(Across(along, 0));
    ctx.Simulate(1);
  }
  EXPECT_EQ(tracker->curlapno, 1);
}

}  // namespace
