// The wheels' ground query through the public API: triangle meshes (sped up) against the same
// ground built from boxes (Bullet's own sweep), and the nearest of mixed grounds with the layer
// rules: static boxes, a kinematic platform and an ignored layer over a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/testing/physics_test_context.h"

namespace engine::physics {
namespace {

using testing::BuildTestVehicle;
using testing::PhysicsTestContext;
using testing::TestVehicle;
using testing::TestVehicleRideHeight;

struct Rest {
  Vec3 body;
  WheelHit hits[4];
  float compression[4];
};

// A braked truck settled on a 40 m square of ground tilted 8° about x and moved off the
// origin; the ground is one box, or a triangle mesh of the box's top face.
Rest SettleOnTiltedGround(bool mesh, Collider** ground) {
  PhysicsTestContext ctx;
  const Vec3 centre(30, 2, -20);
  const Quat tilt = math::EulerDegrees(Vec3(8, 25, 0));
  GameObject* g;
  if (mesh) {
    g = ctx.CreateMeshFloor(10, 4.0f);
    g->transform().set_position(centre + tilt * Vec3(0, 0.5f, 0));
  } else {
    g = ctx.CreateStaticBox(centre, Vec3(40, 1, 40));
  }
  g->transform().set_rotation(tilt);
  *ground = g->GetComponent<Collider>();
  TestVehicle car = BuildTestVehicle(
      ctx.engine(), centre + tilt * Vec3(0, 0.5f + TestVehicleRideHeight() + 0.05f, 0));
  car.object->transform().set_rotation(tilt);
  car.Drive(0, 20000);
  ctx.Simulate(200);
  Rest r;
  r.body = car.object->transform().position();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(car.wheels[i]->GetGroundHit(r.hits[i]));
    EXPECT_EQ(r.hits[i].collider, *ground);
    r.compression[i] = car.wheels[i]->compression();
  }
  return r;
}

TEST(WheelGround, ATruckRestsOnAMeshAsOnTheSameBox) {
  Collider* box = nullptr;
  Collider* mesh = nullptr;
  Rest on_box = SettleOnTiltedGround(false, &box);
  Rest on_mesh = SettleOnTiltedGround(true, &mesh);
  EXPECT_LT(glm::length(on_box.body - on_mesh.body), 0.005f);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(on_box.compression[i], on_mesh.compression[i], 0.01f);  // of the travel
    EXPECT_LT(glm::length(on_box.hits[i].point - on_mesh.hits[i].point), 0.005f);
    EXPECT_GT(glm::dot(on_box.hits[i].normal, on_mesh.hits[i].normal), 0.9999f);
    EXPECT_NEAR(on_mesh.hits[i].force, on_box.hits[i].force, 0.02f * on_box.hits[i].force);
  }
}

TEST(WheelGround, EachWheelFindsItsNearestGroundOfAnyKind) {
  PhysicsTestContext ctx;
  const int ghost_layer = 7;
  ctx.world().SetLayerCollision(0, ghost_layer, false);
  GameObject* floor = ctx.CreateMeshFloor(10, 4.0f);
  // Front wheels (z = +2) on a static slab, the rear left on a kinematic platform, the rear
  // right inside a box on a layer the truck ignores, over the mesh.
  GameObject* slab = ctx.CreateStaticBox(Vec3(0, 0.075f, 2), Vec3(4, 0.15f, 1), "Slab");
  GameObject* platform = ctx.CreateBox(Vec3(-1.1f, 0.05f, -2), Vec3(0.8f, 0.1f, 0.8f), 1,
                                       "Platform");
  platform->GetComponent<Rigidbody>()->set_is_kinematic(true);
  GameObject* ghost = ctx.CreateStaticBox(Vec3(1.1f, 0.1f, -2), Vec3(0.6f, 0.2f, 0.6f), "Ghost");
  ghost->set_layer(ghost_layer);
  TestVehicle car =
      BuildTestVehicle(ctx.engine(), Vec3(0, TestVehicleRideHeight() + 0.25f, 0));
  car.Drive(0, 20000);
  ctx.Simulate(200);

  struct Expect {
    Collider* collider;
    float y;
  };
  auto check = [&](const Expect (&expect)[4]) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      WheelHit h;
      ASSERT_TRUE(car.wheels[i]->GetGroundHit(h));
      EXPECT_EQ(h.collider, expect[i].collider);
      EXPECT_NEAR(h.point.y, expect[i].y, 2e-3f);
      EXPECT_NEAR(h.normal.y, 1.0f, 1e-3f);
    }
  };
  Collider* slab_c = slab->GetComponent<Collider>();
  Collider* platform_c = platform->GetComponent<Collider>();
  Collider* floor_c = floor->GetComponent<Collider>();
  check({{slab_c, 0.15f}, {slab_c, 0.15f}, {platform_c, 0.1f}, {floor_c, 0.0f}});

  // The platform rises 10 cm and carries its wheel up.
  for (int i = 1; i <= 50; ++i) {
    platform->transform().set_position(Vec3(-1.1f, 0.05f + 0.1f * i / 50.0f, -2));
    ctx.Simulate(1);
  }
  ctx.Simulate(100);
  check({{slab_c, 0.15f}, {slab_c, 0.15f}, {platform_c, 0.2f}, {floor_c, 0.0f}});
}

TEST(WheelGround, WheelsFindBodiesThatSleepAndTrucksThatCrowdThem) {
  // The bodies a wheel may touch come from the broadphase: a plank that fell asleep long ago
  // (Bullet moves it to its tree of still proxies) must be found as surely as a moving one.
  PhysicsTestContext ctx;
  ctx.CreateMeshFloor(20, 4.0f);
  GameObject* plank = ctx.CreateBox(Vec3(0, 0.1f, -2), Vec3(4, 0.2f, 1.6f), 20000, "Plank");
  ctx.Simulate(400);
  ASSERT_TRUE(plank->GetComponent<Rigidbody>()->IsSleeping());
  // Neighbours on every side, close enough that their boxes overlap the wheels' reach.
  std::vector<TestVehicle> crowd;
  for (Vec3 at : {Vec3(-2.8f, 0, 0), Vec3(2.8f, 0, 0), Vec3(0, 0, 6.6f)})
    crowd.push_back(
        BuildTestVehicle(ctx.engine(), at + Vec3(0, TestVehicleRideHeight() + 0.05f, 0)));
  TestVehicle car =
      BuildTestVehicle(ctx.engine(), Vec3(0, TestVehicleRideHeight() + 0.3f, 0));
  car.Drive(0, 20000);
  for (TestVehicle& c : crowd) c.Drive(0, 20000);
  ctx.Simulate(150);
  Collider* plank_c = plank->GetComponent<Collider>();
  for (int i = 2; i < 4; ++i) {  // the rear wheels stand on the plank
    SCOPED_TRACE(i);
    WheelHit h;
    ASSERT_TRUE(car.wheels[i]->GetGroundHit(h));
    EXPECT_EQ(h.collider, plank_c);
    EXPECT_NEAR(h.point.y, 0.2f, 5e-3f);
  }
  for (int i = 0; i < 2; ++i) {
    WheelHit h;
    ASSERT_TRUE(car.wheels[i]->GetGroundHit(h));
    EXPECT_NE(h.collider, plank_c);
  }
}

TEST(WheelGround, AFastFallingTruckLandsOnAFineMesh) {
  // A fine mesh (many triangles per wheel) and a landing at 25 m/s: the ground must be found
  // in the very step the wheels reach it.
  PhysicsTestContext ctx;
  ctx.CreateMeshFloor(100, 0.5f, [](float x, float z) { return 0.05f * std::sin(x + z); });
  TestVehicle car = BuildTestVehicle(ctx.engine(), Vec3(0, TestVehicleRideHeight() + 1.5f, 0));
  car.body->set_velocity(Vec3(0, -25, 0));
  bool landed = false;
  for (int i = 0; i < 50 && !landed; ++i) {
    ctx.Simulate(1);
    landed = car.wheels[0]->is_grounded();
  }
  EXPECT_TRUE(landed);
  ctx.Simulate(300);
  for (WheelCollider* w : car.wheels) EXPECT_TRUE(w->is_grounded());
  EXPECT_GT(car.object->transform().position().y, 0.5f);
}

TEST(WheelGround, AWallOrATruckBesideTheWheelsLeavesThemOnTheGround) {
  // The wheels' spheres reach past the body's sides: a barrier a hand's width from the right
  // wheels and a truck rubbing the left side must not hide the road under them.
  PhysicsTestContext ctx;
  GameObject* floor = ctx.CreateMeshFloor(10, 4.0f);
  GameObject* wall = ctx.engine().CreateObject("Barrier");
  wall->AddComponent<MeshCollider>()->SetTriangles(
      {Vec3(1.45f, -0.4f, -10), Vec3(1.45f, 3, -10), Vec3(1.45f, 3, 10), Vec3(1.45f, -0.4f, 10)},
      {0, 1, 2, 0, 2, 3});
  const float y = TestVehicleRideHeight() + 0.05f;
  TestVehicle car = BuildTestVehicle(ctx.engine(), Vec3(0, y, 0));
  TestVehicle other = BuildTestVehicle(ctx.engine(), Vec3(-2.6f, y, 0));
  car.Drive(0, 20000);
  other.Drive(0, 20000);
  ctx.Simulate(200);
  Collider* floor_c = floor->GetComponent<Collider>();
  for (const TestVehicle* v : {&car, &other})
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      WheelHit h;
      ASSERT_TRUE(v->wheels[i]->GetGroundHit(h));
      EXPECT_EQ(h.collider, floor_c);
      EXPECT_NEAR(h.normal.y, 1.0f, 1e-3f);
    }
  EXPECT_GT(car.object->transform().up().y, 0.999f);
  EXPECT_GT(other.object->transform().up().y, 0.999f);
}

}  // namespace
}  // namespace engine::physics
