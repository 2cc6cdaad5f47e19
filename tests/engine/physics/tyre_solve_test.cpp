// The tyre solve of several bodies side by side leaves every body exactly (bit for bit) as its
// solve alone does: fields of bodies with differing wheel counts, locked, airborne and
// gripless wheels, bodies that settle early and late.
#include "engine/physics/tyre_solve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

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
      SCOPED_TRACE(testing::Message() << n << " bodies, seed " << seed);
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

}  // namespace
}  // namespace engine::physics
