// Engine-internal: the exact sweep of a sphere against one triangle, used by the wheels' ground
// query in place of Bullet's iterative convex cast on static triangle meshes. Included only by
// engine/physics sources and their tests (it speaks Bullet's vector type).
// Pure functions; any thread.
#pragma once

#include <LinearMath/btVector3.h>

namespace engine::physics {

struct SphereSweepHit {
  btScalar fraction = 1;  // 0..1 along the sweep, where the sphere first touches
  btVector3 point{0, 0, 0};   // contact point, on the triangle
  btVector3 normal{0, 0, 0};  // unit, from the contact point towards the sphere's centre
};

// A triangle prepared for many sweeps.
struct SweepTriangle {
  btVector3 a, b, c;
  btVector3 normal;  // unit, along (b - a) x (c - a); zero for a degenerate triangle
  btScalar offset;   // normal . a
};

SweepTriangle PrepareSweepTriangle(const btVector3& a, const btVector3& b, const btVector3& c);

// Earliest contact, before `max_fraction`, of a sphere of `radius` whose centre moves from `from`
// to `from + delta` with the two-sided triangle (a, b, c): its face, then its edges, then its
// corners. A sphere already touching or overlapping the triangle hits at fraction 0 when it moves
// towards it, and not at all when it moves away or along it. False when there is no contact.
bool SweepSphereTriangle(const btVector3& from, const btVector3& delta, btScalar radius,
                         const btVector3& a, const btVector3& b, const btVector3& c,
                         btScalar max_fraction, SphereSweepHit& hit);
// Only the face's interior: a cheap first pass whose result bounds the full sweeps of the
// neighbouring triangles.
bool SweepSphereTriangleFace(const btVector3& from, const btVector3& delta, btScalar radius,
                             const SweepTriangle& triangle, btScalar max_fraction,
                             SphereSweepHit& hit);
// The same with a prepared triangle.
bool SweepSphereTriangle(const btVector3& from, const btVector3& delta, btScalar radius,
                         const SweepTriangle& triangle, btScalar max_fraction,
                         SphereSweepHit& hit);

// Point of the triangle (a, b, c) nearest to `p`.
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                 const btVector3& c);

}  // namespace engine::physics
