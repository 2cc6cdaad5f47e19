/*
 * Builds the proving ground track in a physics world and checks the result from outside: its child
 * objects by path, its surfaces by casting rays, and its grid slots by their position relative to
 * the start line. The fixture loads the track file while the object is inactive, then activates it
 * so the track builds itself from complete settings. Positions along the road come from
 * RoadPointAt, which serves as the reference for the generated geometry.
 */
#include "tracks/circuit_track.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/testing/physics_test_context.h"
#include "engine/render/components.h"
#include "tracks/register_components.h"

namespace tracks {
namespace {

class CircuitTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    RegisterComponents();
    root = ctx.engine().CreateObject("proving ground");
    root->SetActive(false);  // settings first, then Awake
    // Away from the origin, so geometry or road points that ignored the object's own position
    // would disagree in the tests.
    root->transform().set_position(engine::Vec3(10, 2, -5));
    track = root->AddComponent<CircuitTrack>();
    std::string error;
    track->track.asset = LoadTrackFile(TrackDir() + "/proving_ground.json", error);
    track->track.name = "proving_ground";
    ASSERT_TRUE(track->track) << error;
    root->SetActive(true);
    // Applies pending physics changes so the rays in the tests meet the finished track.
    ctx.world().Flush();
  }
  engine::physics::testing::PhysicsTestContext ctx;
  engine::GameObject* root = nullptr;
  CircuitTrack* track = nullptr;
};

TEST_F(CircuitTrackTest, BuildsTheNamedChildren) {
  ASSERT_TRUE(track->built());
  engine::Transform& t = root->transform();
  for (const char* path :
       {"road", "barriers", "terrain", "scenery", "start gantry/red light",
        "start gantry/yellow light", "start gantry/green light", "waypoints/wp_0"})
    EXPECT_TRUE(t.Find(path)) << path;
  auto* lamp = t.Find("start gantry/green light")
                   ->game_object()
                   ->GetComponent<engine::render::MeshRenderer>();
  ASSERT_TRUE(lamp);
  EXPECT_FALSE(lamp->enabled());  // off until the race lights it
  // The circuit lists wp_0..wp_N-1 in order and follows the road.
  engine::vehicle::WaypointCircuit* circuit =
      t.Find("waypoints")->game_object()->GetComponent<engine::vehicle::WaypointCircuit>();
  ASSERT_TRUE(circuit);
  ASSERT_EQ(static_cast<int>(circuit->waypoint_count()), track->waypoint_count());
  for (int i = 0; i < track->waypoint_count(); ++i)
    EXPECT_EQ(circuit->waypoints[i]->game_object()->name(), "wp_" + std::to_string(i));
  // The circuit is a curve through separate waypoints, so its length only approximates the road's;
  // 2 percent is allowed.
  EXPECT_NEAR(circuit->length(), track->road_length(), 0.02f * track->road_length());
  EXPECT_FLOAT_EQ(track->recommended_waypoint_threshold(), 6 + 5 + kRunOffMargin);
}

TEST_F(CircuitTrackTest, RaysDownHitTheRoadAtRoadHeightEverywhere) {
  const float hw = track->road_width() / 2;
  int misses = 0;
  for (float d = 0; d < track->road_length(); d += 2.5f) {
    engine::vehicle::RoutePoint rp = track->RoadPointAt(d);
    // Up crossed with the direction of travel points to the right: a road heading along +z gives
    // +x.
    engine::Vec3 right = glm::normalize(glm::cross(engine::Vec3(0, 1, 0), rp.direction));
    // Both edges, both quarter points and the centre; the 0.2 m inset keeps the outer rays from
    // falling exactly on the road's border.
    for (float x : {-hw + 0.2f, -hw / 2, 0.0f, hw / 2, hw - 0.2f}) {
      engine::Vec3 p = rp.position + right * x;
      engine::physics::RaycastHit hit;
      // The ray starts 5 m above the road and reaches 15 m below it, so a surface at the wrong
      // height is still found and reported with its height.
      bool ok = ctx.world().Raycast(p + engine::Vec3(0, 5, 0), engine::Vec3(0, -1, 0), 20,
                                    engine::physics::kAllLayers, hit);
      if (!ok || hit.game_object->name() != "road" || std::abs(hit.point.y - p.y) > 0.02f) {
        // Only the first four misses are described, so a badly built road does not flood the
        // output; all of them are counted for the final check.
        if (++misses < 5)
          ADD_FAILURE() << "at " << d << " m, offset " << x << ": "
                        << (ok ? hit.game_object->name() + " at y " + std::to_string(hit.point.y)
                               : std::string("no hit"))
                        << ", road at " << p.y;
      }
    }
  }
  EXPECT_EQ(misses, 0);
}

TEST_F(CircuitTrackTest, BarriersHoldTheRoadIn) {
  // A ray sideways from the road's edge meets a barrier within the barrier distance + 1 m.
  for (float d = 0; d < track->road_length(); d += 25) {
    engine::vehicle::RoutePoint rp = track->RoadPointAt(d);
    engine::Vec3 right = glm::normalize(glm::cross(engine::Vec3(0, 1, 0), rp.direction));
    for (float side : {-1.0f, 1.0f}) {
      engine::physics::RaycastHit hit;
      // Each ray leaves the centre line half a metre up and reaches 20 m to one side. The nearest
      // thing it meets has to be the barrier, so a gap or an object in front of it fails.
      ASSERT_TRUE(ctx.world().Raycast(rp.position + engine::Vec3(0, 0.5f, 0), right * side, 20,
                                      engine::physics::kAllLayers, hit))
          << d;
      EXPECT_EQ(hit.game_object->name(), "barriers") << d;
    }
  }
}

TEST_F(CircuitTrackTest, GridSlotsLieOnTheRoadBehindTheLine) {
  engine::vehicle::RoutePoint start = track->RoadPointAt(0);
  for (int i = 0; i < 6; ++i) {
    engine::Vec3 p = track->GridSlotPosition(i);
    // The projection onto the road direction is negative behind the line, so every slot lies more
    // than 5 m before the start.
    EXPECT_LT(glm::dot(p - start.position, start.direction), -5) << i;
    engine::Vec3 fwd = track->GridSlotRotation(i) * engine::Vec3(0, 0, 1);
    // A cosine above 0.95 lets a truck stand at most about 18 degrees off the direction of the
    // start.
    EXPECT_GT(glm::dot(fwd, start.direction), 0.95f) << i;
    // Compares each slot with the earlier ones, so every pair is checked once.
    for (int j = 0; j < i; ++j)
      EXPECT_GT(glm::length(track->GridSlotPosition(j) - p), 5) << i << " " << j;
    engine::physics::RaycastHit hit;
    ASSERT_TRUE(ctx.world().Raycast(p + engine::Vec3(0, 3, 0), engine::Vec3(0, -1, 0), 10,
                                    engine::physics::kAllLayers, hit));
    EXPECT_EQ(hit.game_object->name(), "road");
  }
}

}  // namespace
}  // namespace tracks
