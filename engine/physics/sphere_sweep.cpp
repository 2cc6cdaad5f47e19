/*
 * Precomputes a triangle's unit normal and plane offset so repeated sweeps can share them, and
 * routes sweeps given bare corners through the same prepared form.
 */
#include "engine/physics/sphere_sweep.h"

#include <cmath>

namespace engine::physics {

SweepTriangle PrepareSweepTriangle(const btVector3& a, const btVector3& b, const btVector3& c) {
  SweepTriangle t{a, b, c, (b - a).cross(c - a), 0};
  btScalar len = t.normal.length();
  if (len > 0) {
    t.normal /= len;
  } else {
    // The sweeps test for this zero normal and then skip the face.
    t.normal.setZero();
  }
  t.offset = t.normal.dot(a);
  return t;
}

bool SweepSphereTriangle(const btVector3& from, const btVector3& delta, btScalar radius,
                         const btVector3& a, const btVector3& b, const btVector3& c,
                         btScalar max_fraction, SphereSweepHit& hit) {
  return SweepSphereTriangle(from, delta, radius, PrepareSweepTriangle(a, b, c), max_fraction,
                             hit);
}

}  // namespace engine::physics
