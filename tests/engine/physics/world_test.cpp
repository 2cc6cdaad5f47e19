/*
 * Runs small scenes through the physics world and checks the poses, velocities and query hits that
 * come out. A test builds its own context, places boxes, advances fixed steps of 0.02 s with
 * Simulate, then reads the result from the transform, the rigidbody or a cast. Ordinary colliders
 * get a step after their transform is edited before they are queried again, while the query-only
 * ones in the second half are queried straight after the edit. Expected numbers follow from box
 * sizes, radii and the step length, so changing a scene means working them out again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/layers.h"
#include "engine/physics/testing/physics_test_context.h"

namespace engine::physics {
namespace {

using testing::PhysicsTestContext;

TEST(PhysicsWorld, BoxFallsAndRestsOnTheFloor) {
  PhysicsTestContext ctx;
  ctx.CreateFloor(0);
  GameObject* box = ctx.CreateBox(Vec3(0, 3, 0), Vec3(1), 10);
  ctx.Simulate(1);
  EXPECT_LT(box->transform().position().y, 3.0f);  // moved by the first step
  ctx.Simulate(200);
  Vec3 p = box->transform().position();
  // The box is 1 m high and the floor is at 0, so its centre rests half a metre up.
  EXPECT_NEAR(p.y, 0.5f, 0.03f);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->velocity()), 0.01f);
}

TEST(PhysicsWorld, KinematicAndGravityFreeBodiesDoNotFall) {
  PhysicsTestContext ctx;
  GameObject* a = ctx.CreateBox(Vec3(0, 5, 0));
  GameObject* b = ctx.CreateBox(Vec3(5, 5, 0));
  // Two separate ways to stay up: the first box remains dynamic but feels no gravity, the second
  // keeps its gravity setting and is kinematic.
  a->GetComponent<Rigidbody>()->set_use_gravity(false);
  b->GetComponent<Rigidbody>()->set_is_kinematic(true);
  ctx.Simulate(50);
  EXPECT_FLOAT_EQ(a->transform().position().y, 5.0f);
  EXPECT_FLOAT_EQ(b->transform().position().y, 5.0f);
}

TEST(PhysicsWorld, ForceModesChangeVelocityAsDocumented) {
  PhysicsTestContext ctx;
  GameObject* o = ctx.CreateBox(Vec3(0, 5, 0), Vec3(1), 4);
  auto* rb = o->GetComponent<Rigidbody>();
  rb->set_use_gravity(false);
  ctx.Simulate(1);
  rb->AddForce(Vec3(8, 0, 0), ForceMode::kImpulse);  // 8 N·s on 4 kg
  // Read before any step runs: impulses and velocity changes show in the velocity at once, whereas
  // kForce below needs a step to act.
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-5f);
  // Mass plays no part in this mode: the 4 kg box gains the full 1 m/s, not a quarter of it.
  rb->AddForce(Vec3(0, 0, 1), ForceMode::kVelocityChange);
  EXPECT_NEAR(rb->velocity().z, 1.0f, 1e-5f);
  rb->AddForce(Vec3(0, 200, 0), ForceMode::kForce);  // 50 m/s² for 0.02 s
  ctx.Simulate(1);
  EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-4f);
  ctx.Simulate(1);  // forces last one step only
  EXPECT_NEAR(rb->velocity().y, 1.0f, 1e-4f);
}

TEST(PhysicsWorld, CentreOfMassIsSettable) {
  PhysicsTestContext ctx;
  GameObject* o = ctx.CreateBox(Vec3(0, 5, 0), Vec3(2, 1, 4), 100);
  auto* rb = o->GetComponent<Rigidbody>();
  EXPECT_NEAR(glm::length(rb->center_of_mass()), 0.0f, 1e-6f);
  rb->set_center_of_mass(Vec3(0, -0.4f, 0.5f));
  // The offset is in the object's own space: 5 - 0.4 = 4.6 in y, and 0 + 0.5 in z.
  EXPECT_NEAR(rb->world_center_of_mass().y, 4.6f, 1e-5f);
  EXPECT_NEAR(rb->world_center_of_mass().z, 0.5f, 1e-5f);
  EXPECT_NEAR(o->transform().position().y, 5.0f, 1e-5f);  // the object did not move
}

// Rays and sweeps: nearest hit first, masks skip layers.
TEST(PhysicsWorld, QueriesHitTheNearestBodyAndHonourMasks) {
  PhysicsTestContext ctx;
  int far_layer = layers::Define("QueryFar");
  ctx.CreateFloor(0);
  GameObject* near_box = ctx.CreateStaticBox(Vec3(0, 1, 5), Vec3(1), "Near");
  GameObject* far_box = ctx.CreateStaticBox(Vec3(0, 1, 10), Vec3(1), "Far");
  far_box->set_layer(far_layer);
  struct Case {
    uint32_t mask;
    const char* expect;  // nullptr = no hit
    float distance;
  };
  // Distances run to the front face: the near box is centred at z = 5 with half a metre of depth
  // before it, giving 4.5, and the far one gives 9.5. The last mask leaves out both layers in use,
  // so nothing may be hit.
  const Case cases[] = {
      {kAllLayers, "Near", 4.5f},
      {layers::Mask(far_layer), "Far", 9.5f},
      {~layers::Mask(0) & ~layers::Mask(far_layer), nullptr, 0},
  };
  for (const Case& c : cases) {
    for (bool sphere : {false, true}) {
      SCOPED_TRACE(std::string(c.expect ? c.expect : "none") + (sphere ? " sphere" : " ray"));
      RaycastHit hit;
      // The direction has length 2 on purpose: distances must still come back in metres, 4.5 and
      // not 2.25.
      bool got = sphere ? ctx.world().SphereCast(Vec3(0, 1, 0), 0.25f, Vec3(0, 0, 2), 50, c.mask, hit)
                        : ctx.world().Raycast(Vec3(0, 1, 0), Vec3(0, 0, 2), 50, c.mask, hit);
      ASSERT_EQ(got, c.expect != nullptr);
      if (!got) {
        EXPECT_EQ(hit.collider, nullptr);
        continue;
      }
      EXPECT_EQ(hit.game_object->name(), c.expect);
      // A sweep reports how far the sphere's centre travelled, so it stops one radius short of the
      // ray: 4.5 - 0.25 = 4.25 for the near box.
      EXPECT_NEAR(hit.distance, c.distance - (sphere ? 0.25f : 0.0f), 0.02f);
      EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
      EXPECT_EQ(hit.rigidbody, nullptr);
    }
  }
  // Straight down reaches the floor; a dynamic box in the way reports its body.
  GameObject* box = ctx.CreateBox(Vec3(3, 2, 0));
  RaycastHit hit;
  // No step runs between creating the box and this cast. The floor is also within the 20 m range,
  // so the box must win by being nearer, with its top at 2 + 0.5.
  ASSERT_TRUE(ctx.world().Raycast(Vec3(3, 10, 0), Vec3(0, -1, 0), 20, kAllLayers, hit));
  EXPECT_EQ(hit.game_object, box);
  EXPECT_EQ(hit.rigidbody, box->GetComponent<Rigidbody>());
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
  (void)near_box;
}

TEST(PhysicsWorld, CollisionMatrixStopsAPairColliding) {
  PhysicsTestContext ctx;
  int ghost = layers::Define("Ghost");
  GameObject* floor = ctx.CreateFloor(0);
  GameObject* a = ctx.CreateBox(Vec3(0, 2, 0));
  GameObject* b = ctx.CreateBox(Vec3(3, 2, 0));
  b->set_layer(ghost);
  ctx.world().SetLayerCollision(0, ghost, false);
  // Set as (0, ghost) and read as (ghost, 0): the matrix is symmetric.
  EXPECT_FALSE(ctx.world().GetLayerCollision(ghost, 0));
  // 60 steps are 1.2 s, in which a free fall covers about 7 m, well past the -1 checked for the
  // ghost box.
  ctx.Simulate(60);
  EXPECT_NEAR(a->transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(b->transform().position().y, -1.0f);  // fell through the floor
  // Unknown names are refused and leave the matrix alone.
  EXPECT_FALSE(ctx.world().SetLayerCollision("Default", "NoSuchLayer", false));
  EXPECT_TRUE(ctx.world().GetLayerCollision(0, 0));
  (void)floor;
}

TEST(PhysicsWorld, MovingAStaticObjectMovesItsCollider) {
  PhysicsTestContext ctx;
  GameObject* wall = ctx.CreateStaticBox(Vec3(0, 0, 5), Vec3(2));
  RaycastHit hit;
  ASSERT_TRUE(ctx.world().Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100, kAllLayers, hit));
  // The wall reaches 1 m either side of its centre, so its face is at 5 - 1 = 4; after the move it
  // is at 20 - 1 = 19.
  EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
  wall->transform().set_position(Vec3(0, 0, 20));
  ctx.Simulate(1);
  ASSERT_TRUE(ctx.world().Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 19.0f, 1e-3f);
  // The scale multiplies the collider's own size of 2, so half the new depth is 4 and the face
  // comes forward to 20 - 4 = 16.
  wall->transform().set_local_scale(Vec3(4));  // now 8 m wide
  ctx.Simulate(1);
  ASSERT_TRUE(ctx.world().Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 16.0f, 1e-3f);
  wall->SetActive(false);
  ctx.Simulate(1);
  EXPECT_FALSE(ctx.world().Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 100, kAllLayers, hit));
}

TEST(PhysicsWorld, ChildCollidersFormOneCompoundBody) {
  PhysicsTestContext ctx;
  ctx.CreateFloor(0);
  GameObject* root = ctx.CreateBox(Vec3(0, 3, 0), Vec3(1), 10);
  GameObject* arm = ctx.engine().CreateObject("Arm", root);
  arm->transform().set_local_position(Vec3(3, 0, 0));
  auto* sphere = arm->AddComponent<SphereCollider>();
  // The arm has no rigidbody of its own, so its collider joins the body of the nearest parent that
  // has one, here the root.
  EXPECT_EQ(sphere->attached_rigidbody(), root->GetComponent<Rigidbody>());
  // The centre of mass moves towards the sphere, weighted by volume.
  float vs = 4.0f / 3.0f * 3.14159265f * 0.125f;
  // The unit box has volume 1 at x = 0 and the sphere of radius 0.5 has about 0.524 at x = 3, so
  // the centre is 3 * 0.524 / 1.524, about 1.03. That lies beyond the box's edge at 0.5, which is
  // why the body tips towards the arm.
  EXPECT_NEAR(root->GetComponent<Rigidbody>()->center_of_mass().x, 3 * vs / (1 + vs), 1e-3f);
  ctx.Simulate(150);
  // Both parts rest on the floor: the body tilted until the sphere touched.
  EXPECT_NEAR(arm->transform().position().y, 0.5f, 0.05f);
  RaycastHit hit;
  Vec3 at = arm->transform().position();
  ASSERT_TRUE(ctx.world().Raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), 10, kAllLayers, hit));
  // A hit on a compound body names the child collider that was struck, not the root's box.
  EXPECT_EQ(hit.collider, sphere);
}

TEST(PhysicsWorld, InterpolationBlendsBetweenStepsAndRestoresTheTruePose) {
  PhysicsTestContext ctx;
  GameObject* o = ctx.CreateBox(Vec3(0, 10, 0));
  auto* rb = o->GetComponent<Rigidbody>();
  rb->interpolate = true;
  // Without gravity the motion is a steady 1 m/s, exactly 0.02 m a step, so the lag of the shown
  // pose can be checked as a plain distance.
  rb->set_use_gravity(false);
  rb->set_velocity(Vec3(1, 0, 0));
  ctx.Simulate(5);
  // Frames of half a step: the rendered pose lags the true one by a fraction of a step.
  ctx.engine().Frame(0.01);
  float true_x = rb->position().x;
  float shown_x = o->transform().position().x;
  EXPECT_NEAR(true_x - shown_x, 0.01f, 1e-4f);  // half a step (0.02 m) behind
  // The two half frames add up to one step, leaving no remainder: the blend starts again at the
  // older pose and the lag is a whole step, 0.02 m.
  ctx.engine().Frame(0.01);  // runs a step: FixedUpdate would have seen the true pose
  EXPECT_NEAR(rb->position().x - o->transform().position().x, 0.02f, 1e-4f);
  // Teleporting through the transform wins over the blend.
  o->transform().set_position(Vec3(-5, 10, 0));
  ctx.engine().Frame(0.02);
  // One step ran from the new place, so the body is at -5 plus 0.02 m: the teleport kept its
  // velocity.
  EXPECT_NEAR(rb->position().x, -5.0f + 0.02f, 1e-4f);
}

// Same scene twice: every step identical.
TEST(PhysicsWorld, IsDeterministic) {
  // A run builds a fresh context and appends seven positions a step, the six boxes and then the
  // vehicle, 2100 in all.
  auto run = [](std::vector<Vec3>& trace) {
    PhysicsTestContext ctx;
    ctx.CreateFloor(0);
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 6; ++i)
      boxes.push_back(ctx.CreateBox(Vec3(0.3f * i, 1 + 1.1f * i, 0.2f * i), Vec3(1), 5 + i));
    testing::TestVehicle v = testing::BuildTestVehicle(ctx.engine(), Vec3(8, 1.5f, 0));
    for (int step = 0; step < 300; ++step) {
      // Drives for the first 150 steps and brakes for the rest, so both wheel paths are covered
      // while the offset boxes tumble.
      v.Drive(step < 150 ? 3000.0f : 0.0f, step < 150 ? 0.0f : 5000.0f, 10.0f);
      ctx.Simulate(1);
      for (GameObject* b : boxes) trace.push_back(b->transform().position());
      trace.push_back(v.object->transform().position());
    }
  };
  std::vector<Vec3> a, b;
  run(a);
  run(b);
  ASSERT_EQ(a.size(), b.size());
  // Compared exactly, with no tolerance. The first entry that differs tells where the runs parted:
  // entry 20 is 2 * 7 + 6, the vehicle in step 2 counting from 0.
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "entry " << i;
}

}  // namespace
}  // namespace engine::physics

namespace engine::physics {
namespace {

// A query-only box of `size` at `position` on `layer`, under `parent` when given.
BoxCollider* QueryBox(PhysicsTestContext& ctx, const Vec3& position, const Vec3& size,
                      GameObject* parent = nullptr, int layer = 0) {
  GameObject* o = ctx.engine().CreateObject("Obstacle", parent);
  o->set_layer(layer);
  o->transform().set_position(position);
  auto* box = o->AddComponent<BoxCollider>();
  box->size = size;
  box->set_query_only(true);
  return box;
}

// Simulate is not called anywhere in this test, so each cast must pick up the parent's latest
// transform by itself.
TEST(QueryOnlyColliders, QueriesFindThemWhereTheirTransformIsNowWithoutAStep) {
  PhysicsTestContext ctx;
  GameObject* block = ctx.engine().CreateObject("Block");
  BoxCollider* box = QueryBox(ctx, Vec3(0, 1, 20), Vec3(2), block);
  RaycastHit hit;
  ASSERT_TRUE(ctx.world().SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), 50, kAllLayers, hit));
  EXPECT_EQ(hit.collider, box);
  // The face is at 20 - 1 = 19 and the sphere touches it half a metre earlier.
  EXPECT_NEAR(hit.distance, 18.5f, 1e-2f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  // Moving the parent moves the shape at once, for rays and sweeps alike.
  block->transform().set_position(Vec3(0, 0, -10));
  ASSERT_TRUE(ctx.world().Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 50, kAllLayers, hit));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-2f);
  block->transform().set_position(Vec3(5, 0, -10));
  // The box now spans x from 4 to 6, out of reach of a sphere of radius 0.5 swept along x = 0.
  EXPECT_FALSE(ctx.world().SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), 50, kAllLayers, hit));
  // A scale change reaches the shape too.
  block->transform().set_local_scale(Vec3(12, 1, 1));  // x from -7 to 17
  EXPECT_TRUE(ctx.world().SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), 50, kAllLayers, hit));
}

TEST(QueryOnlyColliders, HonourLayerMasksAndTheNearestHitWins) {
  PhysicsTestContext ctx;
  const int pick = layers::Define("Powerup");
  ctx.CreateStaticBox(Vec3(0, 1, 30), Vec3(2), "Wall");
  BoxCollider* far = QueryBox(ctx, Vec3(0, 1, 20), Vec3(2));
  BoxCollider* near = QueryBox(ctx, Vec3(0, 1, 10), Vec3(2), nullptr, pick);
  RaycastHit hit;
  // Three boxes stand in line at z = 10, 20 and 30, the last an ordinary static one. The casts
  // below remove them from the front one at a time, so both kinds of collider compete in the same
  // query.
  ASSERT_TRUE(ctx.world().SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), 50, kAllLayers, hit));
  EXPECT_EQ(hit.collider, near);
  ASSERT_TRUE(ctx.world().SphereCast(Vec3(0, 1, 0), 0.5f, Vec3(0, 0, 1), 50,
                                     kAllLayers & ~layers::Mask(pick), hit));
  EXPECT_EQ(hit.collider, far);
  ASSERT_TRUE(ctx.world().Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 50, layers::Mask(0), hit));
  EXPECT_EQ(hit.collider, far);
  far->game_object()->SetActive(false);
  // Switching the object off also takes effect without a step, and the wall behind it becomes the
  // nearest hit.
  ASSERT_TRUE(ctx.world().Raycast(Vec3(0, 1, 0), Vec3(0, 0, 1), 50, layers::Mask(0), hit));
  EXPECT_EQ(hit.game_object->name(), "Wall");
}

TEST(QueryOnlyColliders, NeverStopADynamicBody) {
  PhysicsTestContext ctx;
  ctx.CreateFloor(-20);
  QueryBox(ctx, Vec3(0, 0, 0), Vec3(10, 1, 10));
  GameObject* box = ctx.CreateBox(Vec3(0, 3, 0));
  // In 2 s the box falls nearly 20 m, so it ends far below the slab at the origin; a slab that
  // held it would keep it above 0.
  ctx.Simulate(100);
  EXPECT_LT(box->transform().position().y, -5.0f);  // fell through it
}

TEST(QueryOnlyColliders, OverlapBoundsReportsBothKinds) {
  PhysicsTestContext ctx;
  ctx.CreateStaticBox(Vec3(0, 0, 10), Vec3(2), "Wall");
  BoxCollider* q = QueryBox(ctx, Vec3(3, 0, 10), Vec3(2, 4, 2));
  QueryBox(ctx, Vec3(50, 0, 10), Vec3(2));  // outside the box asked for
  std::vector<ColliderBounds> out;
  ctx.world().OverlapBounds(Vec3(-5, -5, 0), Vec3(5, 5, 20), kAllLayers, out);
  ASSERT_EQ(out.size(), 2u);
  // The order of the results is not relied on, so the query-only box is looked up; the size check
  // above must pass first for both indexes to exist.
  const ColliderBounds& b = out[0].collider == q ? out[0] : out[1];
  EXPECT_EQ(b.collider, q);
  // Centre 3 less half of 2 gives the left edge, and half the height of 4 gives the top.
  EXPECT_NEAR(b.min.x, 2, 0.1f);
  EXPECT_NEAR(b.max.y, 2, 0.1f);
  // The vector still holds two entries here, so the call has to clear old results and not just
  // append. No collider in this test is put on layer 5.
  ctx.world().OverlapBounds(Vec3(-5, -5, 0), Vec3(5, 5, 20), layers::Mask(5), out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace engine::physics
