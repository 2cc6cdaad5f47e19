// The tyre solve of several bodies side by side leaves every body exactly (bit for bit) as its
// solve alone does: fields of bodies with differing wheel counts, locked, airborne and
// gripless wheels, bodies that settle early and late; and a world of trucks, one standing on
// another, runs the same with its tyre solves batched as one at a time.
#include "engine/physics/tyre_solve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/physics/testing/physics_test_context.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

struct Field {
  btBoxShape shape{btVector3(1, 0.5f, 2)};
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<WheelRecord>> wheels;
  std::vector<TyreSolve> solves;
};

btVector3 Random3(std::mt19937& rng, float spread) {
  std::uniform_real_distribution<float> u(-spread, spread);
  return btVector3(u(rng), u(rng), u(rng));
}

// `n` bodies with wheels set up as the ground pass leaves them, from the seed `seed`.
std::unique_ptr<Field> MakeField(int n, unsigned seed) {
  auto f = std::make_unique<Field>();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0, 1);
  for (int k = 0; k < n; ++k) {
    auto b = std::make_unique<BodyRecord>();
    const float mass = 800 + 600 * u(rng);
    btVector3 inertia;
    f->shape.calculateLocalInertia(mass, inertia);
    b->body = std::make_unique<btRigidBody>(mass, nullptr, &f->shape, inertia);
    btTransform pose(btQuaternion(Random3(rng, 1).normalized(), u(rng)), Random3(rng, 50));
    b->body->setWorldTransform(pose);
    b->body->updateInertiaTensor();
    b->body->setLinearVelocity(Random3(rng, 20));
    b->body->setAngularVelocity(Random3(rng, 2));
    const int count = 3 + static_cast<int>(u(rng) * 4);  // 3 to 6 wheels
    for (int i = 0; i < count; ++i) {
      auto w = std::make_unique<WheelRecord>();
      w->owner = b.get();
      w->rel = Random3(rng, 2);
      w->fwd = Random3(rng, 1).normalized();
      w->side = w->fwd.cross(btVector3(0, 1, 0)).normalized();
      w->radius = 0.4f + 0.2f * u(rng);
      w->inertia = 1 + 2 * u(rng);
      w->omega = 60 * (u(rng) - 0.5f);
      w->grounded = u(rng) > 0.15f;
      w->locked = u(rng) < 0.2f;
      const float load = 2000 + 8000 * u(rng), dt = 0.02f;
      w->max_fwd = (u(rng) < 0.1f ? 0 : 1.2f) * load * dt;
      w->max_side = 1.5f * load * dt;
      w->w_fwd = 1 / mass + 0.001f * u(rng);
      w->w_side = 1 / mass + 0.001f * u(rng);
      w->w_roll = w->w_fwd + w->radius * w->radius / w->inertia;
      b->wheels.push_back(w.get());
      f->wheels.push_back(std::move(w));
    }
    f->solves.push_back(
        TyreSolve{b.get(), HeldVelocity(*b->body), btVector3(0, -9.81f, 0) * 0.02f});
    f->bodies.push_back(std::move(b));
  }
  return f;
}

bool Same(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool Same(const btVector3& a, const btVector3& b) {
  return Same(a.x(), b.x()) && Same(a.y(), b.y()) && Same(a.z(), b.z());
}

TEST(TyreSolveTest, SideBySideEqualsAloneBitForBit) {
  for (int n : {2, 3, 5, 8, 11, kSideBySide}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << n << " bodies, seed " << seed);
      auto alone = MakeField(n, seed), together = MakeField(n, seed);
      for (TyreSolve& s : alone->solves) SolveTyresAlone(s);
      SolveTyresSideBySide(together->solves.data(), n);
      bool moved = false;
      for (int k = 0; k < n; ++k) {
        const HeldVelocity &a = alone->solves[k].held, &t = together->solves[k].held;
        EXPECT_TRUE(Same(a.lin, t.lin)) << "body " << k;
        EXPECT_TRUE(Same(a.ang, t.ang)) << "body " << k;
        moved = moved || !Same(a.lin, alone->bodies[k]->body->getLinearVelocity());
      }
      EXPECT_TRUE(moved);  // the tyres did work on the field
      for (size_t i = 0; i < alone->wheels.size(); ++i) {
        const WheelRecord &a = *alone->wheels[i], &t = *together->wheels[i];
        EXPECT_TRUE(Same(a.omega, t.omega) && Same(a.acc_fwd, t.acc_fwd) &&
                    Same(a.acc_side, t.acc_side))
            << "wheel " << i;
      }
    }
  }
}

struct TruckRun {
  std::vector<Vec3> poses;  // position and velocity of each truck, in order
  bool stood_on_truck = false;
};

bool Same(const Vec3& a, const Vec3& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Seven trucks driving on a mesh floor, one of them dropped onto another's roof (made before
// or after the one below it), for 150 steps with tyre batch `batch`.
TruckRun StackedTrucks(int batch, bool lower_first) {
  using testing::BuildTestVehicle;
  using testing::TestVehicle;
  using testing::TestVehicleRideHeight;
  testing::PhysicsTestContext ctx;
  ctx.world().set_tyre_batch(batch);
  ctx.CreateMeshFloor(24, 4.0f, [](float x, float z) { return 0.02f * x + 0.01f * z; });
  const float ride = TestVehicleRideHeight();
  std::vector<TestVehicle> trucks;
  auto lower = [&] { trucks.push_back(BuildTestVehicle(ctx.engine(), Vec3(0, ride, 0))); };
  auto upper = [&] {
    trucks.push_back(BuildTestVehicle(ctx.engine(), Vec3(0, 2 * ride + 0.6f, 0.3f)));
  };
  if (lower_first)
    lower(), upper();
  else
    upper(), lower();
  for (int i = 0; i < 5; ++i)
    trucks.push_back(BuildTestVehicle(ctx.engine(), Vec3(-20.0f + 10 * i, ride, 12)));
  TruckRun run;
  for (int step = 0; step < 150; ++step) {
    for (size_t i = 0; i < trucks.size(); ++i)
      trucks[i].Drive(i == 2 ? 0 : 2000.0f * (1 + i % 3), i == 4 ? 3000.0f : 0, 10.0f * (i % 2));
    ctx.Simulate(1);
    const TestVehicle& top = trucks[lower_first ? 1 : 0];
    const TestVehicle& below = trucks[lower_first ? 0 : 1];
    for (WheelCollider* w : top.wheels) {
      WheelHit hit;
      if (w->GetGroundHit(hit) && hit.collider && hit.collider->game_object() == below.object)
        run.stood_on_truck = true;
    }
  }
  for (const TestVehicle& t : trucks) {
    run.poses.push_back(t.object->transform().position());
    run.poses.push_back(t.body->velocity());
    run.poses.push_back(t.body->angular_velocity());
  }
  return run;
}

TEST(TyreSolveTest, BatchedWorldRunsAsOneTruckAtATime) {
  for (bool lower_first : {true, false}) {
    SCOPED_TRACE(lower_first ? "lower truck made first" : "upper truck made first");
    const TruckRun alone = StackedTrucks(1, lower_first), batched = StackedTrucks(16, lower_first);
    EXPECT_TRUE(alone.stood_on_truck);
    ASSERT_EQ(alone.poses.size(), batched.poses.size());
    for (size_t i = 0; i < alone.poses.size(); ++i)
      EXPECT_TRUE(Same(alone.poses[i], batched.poses[i])) << "value " << i;
  }
}

}  // namespace
}  // namespace engine::physics
