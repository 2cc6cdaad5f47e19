// The static meshes' triangle grid: lookups against a brute-force scan of the same triangles,
// and bodies meeting meshes whose contact checks go through it (falling from high, a mesh
// moved after the grid was built).
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/mesh_grid.h"
#include "engine/physics/testing/physics_test_context.h"

namespace engine::physics {
namespace {

bool BoxesOverlap(const GroundTriangle& t, const btVector3& lo, const btVector3& hi) {
  return t.lo.x() <= hi.x() && t.hi.x() >= lo.x() && t.lo.y() <= hi.y() && t.hi.y() >= lo.y() &&
         t.lo.z() <= hi.z() && t.hi.z() >= lo.z();
}

// A rolling 24×24 field of 3 m squares, with long thin slivers and a tall wall across it, turned
// and moved off the origin: triangles of very different sizes share the cells.
class MeshGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = [](float x, float z) { return 2 * std::sin(0.2f * x) * std::cos(0.15f * z); };
    for (int i = 0; i < 24; ++i)
      for (int j = 0; j < 24; ++j) {
        btVector3 a(i * 3.0f, h(i * 3.0f, j * 3.0f), j * 3.0f);
        btVector3 b(a.x() + 3, h(a.x() + 3, a.z()), a.z());
        btVector3 c(a.x(), h(a.x(), a.z() + 3), a.z() + 3);
        btVector3 d(a.x() + 3, h(a.x() + 3, a.z() + 3), a.z() + 3);
        mesh_.addTriangle(a, c, b);
        mesh_.addTriangle(b, c, d);
      }
    for (int k = 0; k < 10; ++k)
      mesh_.addTriangle(btVector3(0, 1, 7.0f * k), btVector3(72, 1.2f, 7.0f * k + 0.3f),
                        btVector3(72, 1.1f, 7.0f * k + 0.6f));
    mesh_.addTriangle(btVector3(10, -5, 36), btVector3(60, -5, 36), btVector3(35, 20, 36.5f));
    shape_ = std::make_unique<btBvhTriangleMeshShape>(&mesh_, true, true);
    object_.setCollisionShape(shape_.get());
    object_.setWorldTransform(
        btTransform(btQuaternion(btVector3(0, 1, 0), 0.6f), btVector3(-20, 3, 15)));
    grid_.Build(&object_);
  }

  btTriangleMesh mesh_;
  std::unique_ptr<btBvhTriangleMeshShape> shape_;
  btCollisionObject object_;
  MeshGrid grid_;
};

// Every triangle of the mesh in world space, read by Bullet, by its index.
std::vector<GroundTriangle> AllTriangles(const btCollisionObject& object) {
  struct Collect : btTriangleCallback {
    void processTriangle(btVector3* tri, int, int index) override {
      btVector3 a = tf * tri[0], b = tf * tri[1], c = tf * tri[2];
      if (out.size() <= static_cast<size_t>(index)) out.resize(static_cast<size_t>(index) + 1);
      GroundTriangle& t = out[static_cast<size_t>(index)];
      t = {PrepareSweepTriangle(a, b, c), a, a, nullptr, index};
      t.lo.setMin(b), t.lo.setMin(c), t.hi.setMax(b), t.hi.setMax(c);
    }
    btTransform tf;
    std::vector<GroundTriangle> out;
  } collect;
  collect.tf = object.getWorldTransform();
  auto* shape = static_cast<const btBvhTriangleMeshShape*>(object.getCollisionShape());
  btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  shape->processAllTriangles(&collect, -big, big);
  return collect.out;
}

bool SameBits(const btVector3& a, const btVector3& b) {
  return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

TEST_F(MeshGridTest, FindsEachOverlappingTriangleOnceAndNoOther) {
  const std::vector<GroundTriangle> all = AllTriangles(object_);
  ASSERT_EQ(all.size(), 24u * 24u * 2u + 11u);
  ASSERT_EQ(grid_.triangle_count(), all.size());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-70, 70), size(0, 12);
  for (int q = 0; q < 500; ++q) {
    btVector3 lo(pos(rng), pos(rng) * 0.1f, pos(rng));
    btVector3 hi = lo + btVector3(size(rng), size(rng) * 0.5f, size(rng));
    std::vector<int> seen(all.size(), 0);
    grid_.ForEachOverlapping(lo, hi, [&](const GroundTriangle& t) {
      ASSERT_LT(static_cast<size_t>(t.index), all.size());
      const GroundTriangle& same = all[static_cast<size_t>(t.index)];
      // As the sweeps have always seen it: Bullet's corners, bit for bit.
      ASSERT_TRUE(SameBits(t.triangle.a, same.triangle.a) && SameBits(t.triangle.c, same.triangle.c) &&
                  SameBits(t.triangle.normal, same.triangle.normal) && SameBits(t.lo, same.lo) &&
                  SameBits(t.hi, same.hi) && t.triangle.offset == same.triangle.offset);
      EXPECT_EQ(t.object, &object_);
      ++seen[static_cast<size_t>(t.index)];
    });
    for (size_t i = 0; i < all.size(); ++i)
      ASSERT_EQ(seen[i], BoxesOverlap(all[i], lo, hi) ? 1 : 0) << "query " << q << " tri " << i;
  }
}

TEST_F(MeshGridTest, AnyTouchingSeesEveryTriangleInTheBoxAndIgnoresPlanesFarOff) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0, 1), half(0.05f, 2);
  const std::vector<GroundTriangle> all = AllTriangles(object_);
  for (int q = 0; q < 300; ++q) {
    // A box around a point of some triangle always touches.
    const GroundTriangle& t = all[rng() % all.size()];
    float u = unit(rng), v = unit(rng) * (1 - u);
    const SweepTriangle& s = t.triangle;
    btVector3 p = s.a + (s.b - s.a) * u + (s.c - s.a) * v;
    btVector3 e(half(rng), half(rng), half(rng));
    EXPECT_TRUE(grid_.AnyTouching(p - e, p + e)) << "query " << q;
    // Lifted well clear of the field (every triangle's plane), it does not.
    btVector3 up(0, 40, 0);
    EXPECT_FALSE(grid_.AnyTouching(p + up - e, p + up + e)) << "query " << q;
  }
}

TEST_F(MeshGridTest, ABoxWithANaNCornerOverlapsNothing) {
  const float nan = std::nanf("");
  const btVector3 lo(10, -5, 20), hi(14, 5, 24);
  ASSERT_TRUE(grid_.AnyTouching(lo, hi));
  for (int k = 0; k < 6; ++k) {
    btVector3 a = lo, b = hi;
    (k < 3 ? a : b)[k % 3] = nan;
    int seen = 0;
    grid_.ForEachOverlapping(a, b, [&](const GroundTriangle&) { ++seen; });
    EXPECT_EQ(seen, 0) << "corner " << k;
    EXPECT_FALSE(grid_.AnyTouching(a, b)) << "corner " << k;
  }
}

TEST_F(MeshGridTest, FreshUntilTheObjectMoves) {
  EXPECT_TRUE(grid_.Fresh(&object_));
  object_.getWorldTransform().getOrigin() += btVector3(0, 0.5f, 0);
  EXPECT_FALSE(grid_.Fresh(&object_));
  grid_.Build(&object_);
  EXPECT_TRUE(grid_.Fresh(&object_));
}

TEST(MeshGridWorld, BodiesLandOnAMeshAndOnItAgainOnceMoved) {
  testing::PhysicsTestContext ctx;
  GameObject* floor = ctx.CreateMeshFloor(8, 4.0f);
  GameObject* box = ctx.CreateBox(Vec3(1, 12, 2), Vec3(1), 10);
  ctx.Simulate(150);  // falls clear of the mesh for most of a second, then lands
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);  // sunk ~3 cm, as Bullet rests it
  floor->transform().set_position(Vec3(0, -3, 0));
  ctx.Simulate(150);
  EXPECT_NEAR(box->transform().position().y, -2.5f, 0.05f);
  EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->velocity()), 0.05f);
}

}  // namespace
}  // namespace engine::physics
