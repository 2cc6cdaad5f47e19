// The exact sphere-triangle sweep: a table of contacts on the face, edges and corners, misses and
// the starting-in-contact rules, then agreement with Bullet's own convex cast on random sweeps.
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/physics/sphere_sweep.h"

namespace engine::physics {
namespace {

// The triangle of the table: in the plane y = 0, legs of 2 m along +x and +z.
const btVector3 kA(0, 0, 0), kB(2, 0, 0), kC(0, 0, 2);

struct Case {
  const char* name;
  btVector3 from, delta;
  bool hit;
  btScalar fraction;
  btVector3 point, normal;
};

TEST(SphereSweep, ContactsOnTheFaceEdgesAndCornersAndMisses) {
  const btScalar r = 0.5f;
  const btScalar edge_h = std::sqrt(0.25f - 0.09f);   // height over edge ab at 0.3 m beside it
  const btScalar corner_h = std::sqrt(0.25f - 0.18f);  // over corner a at (-0.3, -0.3) beside
  const Case cases[] = {
      {"face", {0.5f, 2, 0.5f}, {0, -3, 0}, true, 0.5f, {0.5f, 0, 0.5f}, {0, 1, 0}},
      {"face from below", {0.5f, -2, 0.5f}, {0, 3, 0}, true, 0.5f, {0.5f, 0, 0.5f}, {0, -1, 0}},
      {"edge", {1, 2, -0.3f}, {0, -3, 0}, true, (2 - edge_h) / 3, {1, 0, 0},
       btVector3(0, edge_h, -0.3f) / r},
      {"hypotenuse", {1.2f, 2, 1.2f}, {0, -3, 0}, true,
       (2 - std::sqrt(0.25f - 0.08f)) / 3, {1, 0, 1},
       btVector3(0.2f, std::sqrt(0.25f - 0.08f), 0.2f) / r},
      {"corner", {-0.3f, 2, -0.3f}, {0, -3, 0}, true, (2 - corner_h) / 3, {0, 0, 0},
       btVector3(-0.3f, corner_h, -0.3f) / r},
      {"edge along the plane", {-1, 0.3f, 0.5f}, {3, 0, 0}, true, 0.2f, {0, 0, 0.5f},
       btVector3(-0.4f, 0.3f, 0) / r},
      {"beside the triangle", {-0.6f, 2, 1}, {0, -3, 0}, false, 0, {}, {}},
      {"beyond the corner", {-0.36f, 2, -0.36f}, {0, -3, 0}, false, 0, {}, {}},
      {"short of the face", {0.5f, 2, 0.5f}, {0, -1.4f, 0}, false, 0, {}, {}},
      {"parallel above the face", {-1, 0.6f, 0.5f}, {4, 0, 0}, false, 0, {}, {}},
      {"moving away", {0.5f, 1, 0.5f}, {0, 3, 0}, false, 0, {}, {}},
      {"touching, moving in", {0.5f, 0.3f, 0.5f}, {0, -1, 0}, true, 0, {0.5f, 0, 0.5f}, {0, 1, 0}},
      {"touching, moving out", {0.5f, 0.3f, 0.5f}, {0, 1, 0}, false, 0, {}, {}},
      {"touching, moving along", {0.5f, 0.3f, 0.5f}, {0.5f, 0, 0}, false, 0, {}, {}},
      {"touching an edge, moving in", {1, 0.2f, -0.2f}, {0, 0, 1}, true, 0, {1, 0, 0},
       btVector3(0, 0.2f, -0.2f) / std::sqrt(0.08f)},
      {"centre in the plane", {0.5f, 0, 0.5f}, {0, -1, 0}, true, 0, {0.5f, 0, 0.5f}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SphereSweepHit h;
    ASSERT_EQ(SweepSphereTriangle(c.from, c.delta, r, kA, kB, kC, 1, h), c.hit);
    if (!c.hit) continue;
    EXPECT_NEAR(h.fraction, c.fraction, 1e-5f);
    EXPECT_NEAR((h.point - c.point).length(), 0, 1e-5f);
    EXPECT_NEAR((h.normal - c.normal).length(), 0, 1e-4f);
    // The sphere at the contact touches the triangle there.
    btVector3 centre = c.from + c.delta * h.fraction;
    EXPECT_NEAR((centre - h.point).length(), h.fraction > 0 ? r : (centre - h.point).length(),
                1e-5f);
  }
}

TEST(SphereSweep, HonoursTheFractionLimitAndMovesWithTheTriangle) {
  SphereSweepHit h;
  // The face contact at 0.5 is not before 0.4, nor are later edge contacts.
  EXPECT_FALSE(SweepSphereTriangle({0.5f, 2, 0.5f}, {0, -3, 0}, 0.5f, kA, kB, kC, 0.4f, h));
  EXPECT_TRUE(SweepSphereTriangle({0.5f, 2, 0.5f}, {0, -3, 0}, 0.5f, kA, kB, kC, 0.6f, h));
  // Far from the origin (a track 3 km out) the result holds to a millimetre.
  btVector3 o(3000, 40, -2500);
  ASSERT_TRUE(SweepSphereTriangle(o + btVector3(1, 2, -0.3f), {0, -3, 0}, 0.5f, o + kA, o + kB,
                                  o + kC, 1, h));
  EXPECT_NEAR(h.fraction * 3, 2 - std::sqrt(0.16f), 1e-3f);
  // A triangle folded to a line still has its edges and corners.
  ASSERT_TRUE(SweepSphereTriangle({1, 2, 0}, {0, -3, 0}, 0.5f, kA, kB, {1, 0, 0}, 1, h));
  EXPECT_NEAR(h.fraction, 0.5f, 1e-5f);
}

// Gap between the sphere and the triangle with the centre at `p`.
btScalar Gap(const btVector3& p, btScalar r, const btVector3& a, const btVector3& b,
             const btVector3& c) {
  return (p - ClosestPointOnTriangle(p, a, b, c)).length() - r;
}

TEST(SphereSweep, AgreesWithBulletsConvexCastOnRandomSweeps) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  auto vec = [&](float s) { return btVector3(u(rng), u(rng), u(rng)) * s; };
  const btVector3 offset(60, 5, -40);
  int compared = 0, hits = 0;
  for (int i = 0; i < 500; ++i) {
    btVector3 a = offset + vec(3), b = offset + vec(3), c = offset + vec(3);
    btScalar r = 0.3f + 0.25f * (u(rng) + 1);
    // Aim at a point near the triangle so that about half of the sweeps hit.
    btVector3 target = (a + b + c) / 3 + vec(2.5f);
    btVector3 from = target + vec(5);
    btVector3 delta = (target - from) * (1.2f + 0.5f * u(rng));
    if (Gap(from, r, a, b, c) < 0.01f) continue;  // starting in contact: see the table
    // Grazing sweeps decide hit or miss within Bullet's 1 mm contact distance: skip them.
    SphereSweepHit h, lo, hi;
    bool grazing = SweepSphereTriangle(from, delta, r - 0.003f, a, b, c, 1, lo) !=
                   SweepSphereTriangle(from, delta, r + 0.003f, a, b, c, 1, hi);
    if (grazing) continue;
    bool ours = SweepSphereTriangle(from, delta, r, a, b, c, 1, h);

    btTriangleMesh mesh;
    mesh.addTriangle(a, b, c);
    btBvhTriangleMeshShape shape(&mesh, true);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    btSphereShape sphere(r);
    btTransform t0(btQuaternion::getIdentity(), from), t1(btQuaternion::getIdentity(), from + delta);
    btCollisionWorld::ClosestConvexResultCallback cb(from, from + delta);
    btCollisionWorld::objectQuerySingle(&sphere, t0, t1, &object, &shape, object.getWorldTransform(),
                                        cb, 0);
    SCOPED_TRACE("case " + std::to_string(i));
    ++compared;
    ASSERT_EQ(ours, cb.hasHit());
    if (!ours) continue;
    ++hits;
    btScalar len = delta.length();
    // Bullet stops within 1 mm of contact, so its travel is at most a little shorter.
    btScalar bullet_gap = Gap(from + delta * cb.m_closestHitFraction, r, a, b, c);
    EXPECT_GT(bullet_gap, -2e-4f);
    EXPECT_LT(bullet_gap, 1.2e-3f);
    btScalar approach = -h.normal.dot(delta.normalized());
    if (approach > 0.5f) {
      EXPECT_NEAR(h.fraction * len, cb.m_closestHitFraction * len, 2.5e-3f);
    }
    EXPECT_GE(h.fraction + 1e-4f, cb.m_closestHitFraction);
    EXPECT_LT((h.point - cb.m_hitPointWorld).length(), 0.01f);
    EXPECT_GT(h.normal.dot(cb.m_hitNormalWorld.normalized()), 0.99f);
    EXPECT_NEAR(Gap(from + delta * h.fraction, r, a, b, c), 0, 1e-4f);
  }
  EXPECT_GT(compared, 300);
  EXPECT_GT(hits, 100);
  EXPECT_LT(hits, compared - 50);
}

// The four-at-a-time face test reports in each place what the scalar one does, bit for bit,
// and the full sweep finds nothing else below the edge bound it gives: random triangles far
// from the origin (some degenerate, some with the sphere starting below them or moving away),
// and places never set.
TEST(SphereSweep, FourFacesAtOnceMatchTheScalarTestsBitForBit) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  auto vec = [&](float s) { return btVector3(u(rng), u(rng), u(rng)) * s; };
  auto same = [](btScalar x, btScalar y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  const btVector3 offset(60, 5, -40);
  int hits = 0;
  for (int round = 0; round < 300; ++round) {
    SweepTriangles4 four;
    SweepTriangle tris[4];
    const int used = 1 + round % 4;  // the places after `used` stay empty
    for (int k = 0; k < used; ++k) {
      btVector3 a = offset + vec(3), b = offset + vec(3), c = offset + vec(3);
      if (round % 7 == 0 && k == 0) c = a + (b - a) * 0.5f;  // degenerate: on a line
      tris[k] = PrepareSweepTriangle(a, b, c);
      four.Set(k, tris[k]);
    }
    const btScalar r = 0.3f + 0.25f * (u(rng) + 1);
    // Mostly aimed through the first triangle, now and then anywhere.
    const btVector3 target = (tris[0].a + tris[0].b + tris[0].c) / 3 + vec(1.5f);
    const btVector3 from = target + vec(5);
    const btVector3 delta = round % 5 == 0 ? vec(8) : (target - from) * 1.3f;
    const FaceContacts4 got = SweepSphereTriangleFaces(from, delta, r, four);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("round " + std::to_string(round) + ", place " + std::to_string(k));
      // Up to its edge bound the full sweep finds nothing but the face contact reported here.
      for (btScalar limit : {got.edge_bound[k], 0.5f * (u(rng) + 1), btScalar(1)}) {
        SphereSweepHit full;
        if (k >= used || got.edge_bound[k] < limit ||
            !SweepSphereTriangle(from, delta, r, tris[k], limit, full))
          continue;
        ASSERT_TRUE(got.hits[k] != 0) << "a contact below the edge bound, off the face";
        EXPECT_TRUE(same(full.fraction, got.t[k]));
      }
      SphereSweepHit want;
      const bool hit = k < used && SweepSphereTriangleFace(from, delta, r, tris[k],
                                                           std::numeric_limits<btScalar>::infinity(),
                                                           want);
      ASSERT_EQ(hit, got.hits[k] != 0);
      if (!hit) continue;
      ++hits;
      EXPECT_TRUE(same(got.t[k], want.fraction));
      EXPECT_TRUE(same(got.px[k], want.point.x()) && same(got.py[k], want.point.y()) &&
                  same(got.pz[k], want.point.z()));
      EXPECT_TRUE(same(got.nx[k], want.normal.x()) && same(got.ny[k], want.normal.y()) &&
                  same(got.nz[k], want.normal.z()));
    }
  }
  EXPECT_GT(hits, 50);  // the sweeps do reach faces
}

}  // namespace
}  // namespace engine::physics
