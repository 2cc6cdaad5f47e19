// The real truck prefabs from content/, on a flat floor: at rest, pulling away, braking,
// the handbrake, a long drive without NaN, and reversing (off a barrier, up a grade).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/register_components.h"
#include "engine/core/assets.h"
#include "engine/input/virtual_input.h"
#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/register_components.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/testing/physics_test_context.h"
#include "engine/render/register_components.h"
#include "engine/scene_format/scene_library.h"
#include "engine/vehicle/register_components.h"
#include "race/register.h"
#include "tracks/track_builder.h"
#include "tracks/track_data.h"
#include "vehicles/car_controller.h"
#include "vehicles/register.h"

namespace vehicles::testing {
namespace {

using engine::Vec3;

class TruckPrefab : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    engine::render::RegisterComponents();
    engine::audio::RegisterComponents();
    engine::vehicle::RegisterComponents();
    vehicles::RegisterComponents();
    race::RegisterComponents();
    library.Install(ctx.engine());
    ctx.CreateFloor(0, 2000);
    std::string error;
    auto prefab = engine::Assets::Global().Get("prefab", "trucks/player_" +
                                                             std::to_string(GetParam()), error);
    ASSERT_NE(prefab, nullptr) << error;
    truck = engine::scene_format::Instantiate(
        ctx.engine(), *std::static_pointer_cast<engine::scene_format::PrefabAsset>(prefab));
    ASSERT_NE(truck, nullptr);
    car = truck->GetComponent<CarController>();
    body = truck->GetComponent<engine::physics::Rigidbody>();
    ASSERT_TRUE(car && body);
    car->candrive = true;
  }
  // Drives as a player does: the on-screen wheel and the pedal axis, through the truck's own
  // input component.
  void Drive(int steps, float steer, float pedal) {
    engine::input::VirtualInput::Of(ctx.engine()).HoldScriptWheel("SteeringWheel0", steer);
    engine::input::VirtualInput::Of(ctx.engine()).HoldScriptAxis("Vertical", pedal);
    ctx.Simulate(steps);
  }
  bool Finite() const {
    Vec3 p = body->position(), v = body->velocity();
    return std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z);
  }

  engine::physics::testing::PhysicsTestContext ctx;
  engine::scene_format::SceneLibrary library{engine::scene_format::SceneLibrary::DefaultContentDir()};
  engine::GameObject* truck = nullptr;
  CarController* car = nullptr;
  engine::physics::Rigidbody* body = nullptr;
};

TEST_P(TruckPrefab, StandsStillAtRest) {
  Drive(100, 0, 0);  // settle on the suspension
  Vec3 start = body->position();
  Drive(3000, 0, 0);  // 60 s
  Vec3 end = body->position();
  EXPECT_LT(glm::length(Vec3(end.x - start.x, 0, end.z - start.z)), 0.05f);
  EXPECT_NEAR(end.y, 0.0f, 0.15f);  // on its wheels (the root sits at ground level), not through
  EXPECT_TRUE(Finite());
}

TEST_P(TruckPrefab, PullsAwayBrisklyAndStopsWithinASensibleDistance) {
  Drive(50, 0, 0);
  Drive(250, 0, 1);  // 5 s of full throttle
  float after5 = car->CurrentSpeed();
  EXPECT_GT(after5, 40) << "km/h after 5 s";
  Drive(750, 0, 1);  // on to 20 s
  float top = car->CurrentSpeed();
  EXPECT_GT(top, 0.85f * car->m_Topspeed);
  EXPECT_LE(top, car->m_Topspeed + 1.0f);
  // From top speed to a stop on the foot brake.
  Vec3 from = body->position();
  int steps = 0;
  while (car->CurrentSpeed() > 5 && steps < 1000) {
    Drive(1, 0, -1);
    ++steps;
  }
  float distance = glm::length(body->position() - from);
  EXPECT_LT(distance, 140) << "braking distance from " << top << " km/h";
  EXPECT_TRUE(Finite());
}

TEST_P(TruckPrefab, HeldOnTheHandbrakeItDoesNotMoveWhateverThePlayerDoes) {
  Drive(50, 0, 0);
  car->candrive = false;  // before the green light
  Drive(250, 1, 1);
  EXPECT_LT(car->CurrentSpeed(), 1.0f);
  EXPECT_LT(glm::length(body->velocity()), 0.3f);
}

TEST_P(TruckPrefab, TenMinutesOfWeavingLeaveNoNaNAndKeepItUpright) {
  for (int s = 0; s < 30000; s += 50) {  // 10 minutes at 50 Hz
    float steer = std::sin(s * 0.004f);
    float pedal = (s / 1500) % 4 == 3 ? -1.0f : 1.0f;
    Drive(50, steer, pedal);
    if (!Finite()) break;
  }
  EXPECT_TRUE(Finite());
  EXPECT_GT(truck->transform().up().y, 0.5f);
  EXPECT_GT(body->position().y, -0.2f);  // the root rides at ground level
}

TEST_P(TruckPrefab, HoldsItsLineAtSpeedAndTurnsTheWayItIsSteered) {
  Drive(50, 0, 0);
  Drive(600, 0, 1);  // 12 s straight at full throttle
  Vec3 p = body->position();
  EXPECT_GT(p.z, 150) << "forward along +Z";
  EXPECT_LT(std::fabs(p.x), 2.0f) << "sideways drift";
  Vec3 heading = truck->transform().forward();
  Drive(100, 0.5f, 0.4f);  // steer right for 2 s
  Vec3 turned = truck->transform().forward();
  EXPECT_GT(glm::cross(heading, turned).y, 0.05f) << "a right turn yaws toward +X";
  EXPECT_GT(turned.x, heading.x);
}

// Reversing is a manoeuvre: the reverse torque gives no ceiling (the drive model caps only at
// the top speed), so it is a ramp slow enough for backing off a barrier, yet strong enough to
// back up the steep grades of the mountain circuits.
TEST_P(TruckPrefab, ReversesOffABarrierAtAManoeuvresPace) {
  Drive(50, 0, 0);
  Drive(300, 0, -1);  // 6 s of held reverse on the flat
  EXPECT_GT(car->CurrentSpeed(), 10);
  EXPECT_LT(car->CurrentSpeed(), 25);
  EXPECT_LT(glm::dot(body->velocity(), truck->transform().forward()), 0) << "backwards";

  // Nose pressed against a barrier's face, then the pedal pulled back for 2 s.
  auto* wall = ctx.engine().CreateObject("Barrier");
  wall->AddComponent<engine::physics::MeshCollider>()->SetTriangles(
      {Vec3(-20, -0.4f, 20), Vec3(-20, 3, 20), Vec3(20, 3, 20), Vec3(20, -0.4f, 20)},
      {0, 1, 2, 0, 2, 3});
  body->set_position(Vec3(0, 0.05f, 10));
  body->set_rotation(engine::Quat(1, 0, 0, 0));
  body->set_velocity(Vec3(0));
  body->set_angular_velocity(Vec3(0));
  Drive(300, 0, 1);
  const float pressed = body->position().z;
  EXPECT_GT(pressed, 15) << "reached the barrier";
  Drive(100, 0, -1);
  EXPECT_GT(pressed - body->position().z, 1.0f) << "backed off";
}

TEST_P(TruckPrefab, BacksUpAnEightPerCentGrade) {
  const engine::Quat slope = engine::math::EulerDegrees(Vec3(std::atan(0.08f) * 57.29578f, 0, 0));
  engine::GameObject* ground = ctx.CreateStaticBox(Vec3(0, 50, 500), Vec3(40, 1, 400), "Slope");
  ground->transform().set_rotation(slope);
  body->set_position(Vec3(0, 50, 500) + slope * Vec3(0, 0.6f, 0));
  body->set_rotation(slope);  // facing down the hill
  Drive(50, 0, -1);
  const Vec3 from = body->position();
  Drive(250, 0, -1);
  EXPECT_GT(glm::dot(body->position() - from, slope * Vec3(0, 0, -1)), 1.0f) << "up the hill";
}

// Thrown at a circuit's barrier at the trucks' top speed, from a glancing touch to a steep hit,
// a truck stays on the road side of it and ends on its wheels. The barrier is the builder's own,
// with a content circuit's road and barrier sizes, along a long straight.
TEST_P(TruckPrefab, ABarrierHoldsItAtTopSpeedFromAnyAngle) {
  std::string error;
  auto data = tracks::LoadTrackFile(tracks::TrackDir() + "/race_4.json", error);
  ASSERT_TRUE(data) << error;
  data->points.clear();
  for (const auto& [x, z] : std::initializer_list<std::pair<float, float>>{
           {-100, -300}, {-100, -100}, {-100, 100}, {-100, 300}, {-50, 350}, {50, 350},
           {100, 300}, {100, 100}, {100, -100}, {100, -300}, {50, -350}, {-50, -350}})
    data->points.emplace_back(x, 0, z);
  const tracks::TrackBuild build = tracks::BuildTrack(*data, {});
  ctx.engine().CreateObject("Road")->AddComponent<engine::physics::MeshCollider>()->SetMesh(
      build.road_collider);
  ctx.engine().CreateObject("Barriers")->AddComponent<engine::physics::MeshCollider>()->SetMesh(
      build.barrier_collider);
  const float inner = data->road_width / 2 + data->barrier_offset;  // the barrier's face
  const tracks::CenterSample at = build.centerline->At(300);
  for (float side : {-1.0f, 1.0f})
    for (float angle : {8.0f, 20.0f, 35.0f, 50.0f, 70.0f}) {
      SCOPED_TRACE("hit at " + std::to_string(angle) + " degrees, side " + std::to_string(side));
      const float a = angle * 0.0174533f;
      const Vec3 across = at.right * side;
      const Vec3 heading = at.forward * std::cos(a) + across * std::sin(a);
      body->set_position(at.position + across * (inner - 3 - 6 * std::sin(a)) +
                         Vec3(0, 0.05f, 0));
      body->set_rotation(engine::math::LookRotation(heading));
      body->set_velocity(heading * (110 / 3.6f));
      body->set_angular_velocity(Vec3(0));
      float furthest = 0;
      for (int i = 0; i < 200; ++i) {
        Drive(1, 0, 1);
        furthest = std::max(furthest, glm::dot(body->position() - at.position, across));
      }
      EXPECT_LT(furthest, inner) << "stayed on the road side";
      EXPECT_GT(truck->transform().up().y, 0.9f) << "back on its wheels";
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, TruckPrefab, ::testing::Values(1, 6));

}  // namespace
}  // namespace vehicles::testing
