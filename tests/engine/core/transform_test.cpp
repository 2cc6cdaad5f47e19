/*
 * Checks transform conversions, the caching of world matrices, and the math and random helpers.
 * The transform tests set poses in local or world terms and read back what follows from them, so a
 * wrong conversion or a stale matrix shows as a mismatch. Vectors are compared within 1e-4 per
 * axis, while the cache test demands matrices that are exactly equal.
 */
#include <gtest/gtest.h>

#include "recorder.h"

namespace engine::testing {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(Transform, YawTurnsForwardTowardRight) {
  Engine engine;
  Transform& t = engine.CreateObject("t")->transform();
  // Angles are in degrees, one per axis. A yaw of 90 takes forward from +Z to +X and right from +X
  // to -Z.
  t.set_euler_angles({0, 90, 0});
  ExpectNear(t.forward(), {1, 0, 0});
  ExpectNear(t.right(), {0, 0, -1});
  // Pitching down points the nose at -Y.
  t.set_euler_angles({90, 0, 0});
  ExpectNear(t.forward(), {0, -1, 0});
}

TEST(Transform, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 45}, {80, 180, 10}};
  for (const Vec3& e : cases) {
    Vec3 back = math::ToEulerDegrees(math::EulerDegrees(e));
    // Different angle triples can describe one rotation, so quaternions are compared instead of
    // angles. q and -q are the same rotation as well, hence the absolute value of the dot product.
    Quat a = math::EulerDegrees(e), b = math::EulerDegrees(back);
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(Transform, ChildFollowsParentAndConvertsPoints) {
  Engine engine;
  GameObject* parent = engine.CreateObject("p");
  GameObject* child = engine.CreateObject("c", parent);
  parent->transform().set_position({10, 0, 0});
  parent->transform().set_euler_angles({0, 90, 0});
  child->transform().set_local_position({0, 0, 2});  // two metres ahead of the parent
  // The parent's yaw turns local +Z into world +X, so 2 ahead of x = 10 lands at x = 12.
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 2});
  // Moving the parent moves the cached child pose too.
  parent->transform().set_position({0, 1, 0});
  ExpectNear(child->transform().position(), {2, 1, 0});
}

TEST(Transform, SetParentKeepsTheWorldPose) {
  Engine engine;
  GameObject* parent = engine.CreateObject("p");
  GameObject* child = engine.CreateObject("c");
  parent->transform().set_position({3, 0, 0});
  parent->transform().set_local_scale({2, 2, 2});
  child->transform().set_position({5, 1, 0});
  child->transform().SetParent(&parent->transform());
  ExpectNear(child->transform().position(), {5, 1, 0});
  // The world offset from the parent is (5 - 3, 1, 0) = (2, 1, 0); divided by the parent's scale
  // of 2 it becomes (1, 0.5, 0).
  ExpectNear(child->transform().local_position(), {1, 0.5f, 0});
}

// Every change of a child's own values after its matrices were read (and its parent moved)
// leaves it with the world matrix of a twin that went through the same changes unread, bit for
// bit: no cached matrix outlives a change.
TEST(Transform, EveryLocalChangeRemakesTheCachedMatrices) {
  using Edit = void (*)(Transform&, Transform& other_parent);
  const std::pair<const char*, Edit> edits[] = {
      {"local position", [](Transform& t, Transform&) { t.set_local_position({1, 2, 3}); }},
      {"local rotation",
       [](Transform& t, Transform&) { t.set_local_rotation(math::EulerDegrees({0, 30, 0})); }},
      {"local scale", [](Transform& t, Transform&) { t.set_local_scale({2, 1, 3}); }},
      {"position", [](Transform& t, Transform&) { t.set_position({4, 0, -2}); }},
      {"rotation", [](Transform& t, Transform&) { t.set_rotation(math::EulerDegrees({10, 0, 5})); }},
      {"parent", [](Transform& t, Transform& other) { t.SetParent(&other); }},
  };
  for (const auto& [name, edit] : edits) {
    // Indexed by read: world[1] comes from the run that read its matrices in between, world[0]
    // from the twin that did not.
    Mat4 world[2];
    for (bool read : {true, false}) {
      Engine engine;
      Transform& parent = engine.CreateObject("p")->transform();
      Transform& other = engine.CreateObject("o")->transform();
      Transform& child = engine.CreateObject("c", parent.game_object())->transform();
      other.set_local_scale({2, 2, 2});
      child.set_local_position({0, 0, 2});
      // The value is thrown away; the call is there to fill the cache before the next change,
      // which would otherwise have nothing stale to expose.
      if (read) (void)child.local_to_world();
      parent.set_position({10, 0, 0});
      if (read) (void)child.local_to_world();
      edit(child, other);
      world[read] = child.local_to_world();
    }
    EXPECT_EQ(world[0], world[1]) << name;
  }
}

TEST(Math, HelpersAtTheirEdges) {
  // Equal ends leave no span to divide by, and the result is 0. The next two checks show clamping:
  // 15 in the range 0 to 10 gives 1, and a factor of -1 gives the start value.
  EXPECT_FLOAT_EQ(math::InverseLerp(2, 2, 5), 0);
  EXPECT_FLOAT_EQ(math::InverseLerp(0, 10, 15), 1);
  EXPECT_FLOAT_EQ(math::Lerp(0, 10, -1), 0);
  EXPECT_NEAR(math::Angle({1, 0, 0}, {0, 0, 1}), 90, 1e-4);
  EXPECT_FLOAT_EQ(math::Angle({0, 0, 0}, {0, 0, 1}), 0);
}

TEST(Random, SameSeedSameSequenceAndRangesHoldTheirBounds) {
  Random a(7), b(7);
  for (int i = 0; i < 1000; ++i) {
    float fa = a.Range(-1.0f, 1.0f);
    EXPECT_EQ(fa, b.Range(-1.0f, 1.0f));
    EXPECT_GE(fa, -1.0f);
    EXPECT_LE(fa, 1.0f);
    // The integer range leaves out its upper bound, so this yields 0, 1 or 2, whereas the float
    // check above admits both ends. An empty range such as (5, 5) gives its lower bound.
    int ia = a.Range(0, 3);
    EXPECT_EQ(ia, b.Range(0, 3));
    EXPECT_GE(ia, 0);
    EXPECT_LT(ia, 3);
  }
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(Random, NoiseIsSmoothAndInRange) {
  float prev = PerlinNoise(0.0f, 0.3f);
  for (int i = 1; i < 500; ++i) {
    float v = PerlinNoise(i * 0.01f, 0.3f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // Samples lie 0.01 apart, so a difference below 0.05 keeps the average slope between
    // neighbours under 5.
    EXPECT_LT(std::abs(v - prev), 0.05f);
    prev = v;
  }
}

}  // namespace
}  // namespace engine::testing
