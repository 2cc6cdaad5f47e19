// Engine-internal: the exact sweep of a sphere against one triangle, used by the wheels' ground
// query in place of Bullet's iterative convex cast on static triangle meshes. Included only by
// engine/physics sources and their tests (it speaks Bullet's vector type).
// Pure functions; any thread.
#pragma once

#include <LinearMath/btVector3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// Four prepared triangles, each value of the four side by side.
struct SweepTriangles4 {
  static constexpr int kCount = 4;
  // Puts `t` in place k (0 to 3); places never set hold zeros, a degenerate triangle.
  void Set(size_t k, const SweepTriangle& t);
  // The triangle in place k, as it was put there.
  SweepTriangle Get(size_t k) const;
  btScalar ax[kCount] = {}, ay[kCount] = {}, az[kCount] = {};
  btScalar bx[kCount] = {}, by[kCount] = {}, bz[kCount] = {};
  btScalar cx[kCount] = {}, cy[kCount] = {}, cz[kCount] = {};
  btScalar nx[kCount] = {}, ny[kCount] = {}, nz[kCount] = {};
  btScalar offset[kCount] = {};
};

// Four floats or lane masks (all bits set for true): each operation acts on each lane alone,
// with the rounding of the scalar one (a comparison with a NaN is false, as in scalar code).
namespace sweep_detail {
using Lanes = btScalar __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));
static_assert(sizeof(btScalar) == sizeof(float), "four lanes of single precision");
}  // namespace sweep_detail

// Face contacts of four triangles, each as SweepSphereTriangleFace would report it.
struct FaceContacts4 {
  sweep_detail::LaneMask hits;  // place k has a contact of its face's interior (at t[k]) or 0
  sweep_detail::Lanes t, px, py, pz, nx, ny, nz;  // fraction, point and normal of each place
  // SweepSphereTriangle of place k reports a contact other than this face contact only with a
  // max_fraction above edge_bound[k] (-inf: any; +inf: none, the sphere never reaches the
  // plane or meets it inside the face).
  sweep_detail::Lanes edge_bound;
};

// SweepSphereTriangleFace for the four triangles at once, by its very arithmetic in each
// place, with no bound on the fraction: a place's contact is the scalar test's whenever it
// comes before the scalar test's `max_fraction`.
FaceContacts4 SweepSphereTriangleFaces(const btVector3& from, const btVector3& delta,
                                       btScalar radius, const SweepTriangles4& triangles);

// Point of the triangle (a, b, c) nearest to `p`.
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                 const btVector3& c);

// ---- Definitions, inline: the wheels' ground sweeps call these for every triangle near a wheel.

namespace sweep_detail {

// Records a contact at `t` with `point` (both relative to the sweep's start).
inline void Report(const btVector3& from, const btVector3& delta, btScalar t,
                   const btVector3& point, SphereSweepHit& hit) {
  btVector3 n = delta * t - point;
  btScalar len = n.length();
  hit.fraction = t;
  hit.point = from + point;
  hit.normal = len > 0 ? n / len : -delta.normalized();
}

// Entry time of the centre (0 + delta·t) into the capsule of `radius` around the segment
// p0..p1, or a negative value; the contact point goes to `point`.
inline btScalar EdgeEntry(const btVector3& delta, btScalar r2, const btVector3& p0,
                          const btVector3& p1, btVector3& point) {
  btVector3 e = p1 - p0;
  btVector3 m = -p0;
  btScalar ee = e.dot(e);
  if (ee <= 0) return -1;
  btScalar md = m.dot(e), dd = delta.dot(e), d2 = delta.dot(delta);
  btScalar a = ee * d2 - dd * dd;
  if (a <= 1e-12f * ee * d2) return -1;  // along the edge: its end corners decide
  btScalar b = ee * m.dot(delta) - md * dd;
  btScalar c = ee * (m.dot(m) - r2) - md * md;
  btScalar disc = b * b - a * c;
  if (disc < 0) return -1;
  btScalar t = (-b - std::sqrt(disc)) / a;
  if (t < 0) return -1;
  btScalar u = (md + t * dd) / ee;
  if (u < 0 || u > 1) return -1;
  point = p0 + e * u;
  return t;
}

// Entry time of the centre into the ball of `radius` around `v`, or a negative value.
inline btScalar CornerEntry(const btVector3& delta, btScalar r2, const btVector3& v) {
  btScalar b = -v.dot(delta);
  btScalar c = v.dot(v) - r2;
  if (c <= 0 || b >= 0) return -1;
  btScalar a = delta.dot(delta);
  btScalar disc = b * b - a * c;
  if (disc < 0) return -1;
  return (-b - std::sqrt(disc)) / a;
}

}  // namespace sweep_detail

inline btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a,
                                        const btVector3& b, const btVector3& c) {
  // Voronoi regions of the corners, then the edges, then the face.
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  btScalar sum = va + vb + vc;
  if (!(sum > 0)) return a;  // degenerate triangle
  btScalar v = vb / sum, w = vc / sum;
  return a + ab * v + ac * w;
}

inline bool SweepSphereTriangleFace(const btVector3& from, const btVector3& delta,
                                    btScalar radius, const SweepTriangle& tri,
                                    btScalar max_fraction, SphereSweepHit& hit) {
  if (tri.normal.isZero()) return false;
  btVector3 n = tri.normal;
  btScalar side = n.dot(from) - tri.offset;
  if (side < 0) n = -n, side = -side;
  btScalar approach = n.dot(delta);
  if (!(side > radius) || !(approach < 0)) return false;
  btScalar t = (side - radius) / -approach;
  if (!(t < max_fraction)) return false;
  btVector3 p = from + delta * t - n * radius;
  const btVector3& w = tri.normal;
  if ((tri.b - tri.a).cross(p - tri.a).dot(w) < 0 || (tri.c - tri.b).cross(p - tri.b).dot(w) < 0 ||
      (tri.a - tri.c).cross(p - tri.c).dot(w) < 0)
    return false;
  hit.fraction = t;
  hit.point = p;
  hit.normal = n;
  return true;
}

inline bool SweepSphereTriangle(const btVector3& from, const btVector3& delta, btScalar radius,
                                const SweepTriangle& tri, btScalar max_fraction,
                                SphereSweepHit& hit) {
  const bool flat = tri.normal.isZero();  // degenerate: edges and corners only
  btVector3 n = tri.normal;
  btScalar side = flat ? 0 : n.dot(from) - tri.offset;  // signed distance of the start
  if (side < 0) n = -n, side = -side;
  btScalar approach = n.dot(delta);  // < 0 when moving towards the plane

  // Face: the plane is first reached at t_face; inside the triangle that is the first contact.
  if (!flat && side > radius) {
    if (!(approach < 0)) return false;  // never reaches the plane
    btScalar t = (side - radius) / -approach;
    if (!(t < max_fraction)) return false;
    btVector3 p = from + delta * t - n * radius;
    const btVector3& w = tri.normal;  // the edges turn about it
    if ((tri.b - tri.a).cross(p - tri.a).dot(w) >= 0 &&
        (tri.c - tri.b).cross(p - tri.b).dot(w) >= 0 &&
        (tri.a - tri.c).cross(p - tri.c).dot(w) >= 0) {
      hit.fraction = t;
      hit.point = p;
      hit.normal = n;
      return true;
    }
  }

  // Everything else relative to the start, for precision far from the origin.
  btVector3 pa = tri.a - from, pb = tri.b - from, pc = tri.c - from;
  btScalar r2 = radius * radius;

  // Touching already (only possible within a radius of the plane): a hit at 0 only when
  // moving towards the triangle.
  if (!(side > radius)) {
    btVector3 q = ClosestPointOnTriangle(btVector3(0, 0, 0), pa, pb, pc);
    btScalar q2 = q.length2();
    if (q2 <= r2) {
      if (q2 <= 1e-12f && flat) return false;
      btVector3 out = q2 > 1e-12f ? -q / std::sqrt(q2) : n;
      if (q2 <= 1e-12f && approach > 0) out = -out;  // centre on the plane: face the motion
      if (!(out.dot(delta) < 0) || !(max_fraction > 0)) return false;
      hit.fraction = 0;
      hit.point = from + q;
      hit.normal = out;
      return true;
    }
  }

  // Edges as capsules, then corners as balls: the earliest entry wins.
  btScalar best = max_fraction;
  btVector3 best_point(0, 0, 0);
  bool found = false;
  const btVector3* corners[3] = {&pa, &pb, &pc};
  for (int i = 0; i < 3; ++i) {
    btVector3 p;
    btScalar t = sweep_detail::EdgeEntry(delta, r2, *corners[i], *corners[(i + 1) % 3], p);
    if (t >= 0 && t < best) best = t, best_point = p, found = true;
  }
  for (int i = 0; i < 3; ++i) {
    btScalar t = sweep_detail::CornerEntry(delta, r2, *corners[i]);
    if (t >= 0 && t < best) best = t, best_point = *corners[i], found = true;
  }
  if (!found) return false;
  sweep_detail::Report(from, delta, best, best_point, hit);
  return true;
}

namespace sweep_detail {

inline Lanes Load(const btScalar (&v)[4]) {
  Lanes out;
  std::memcpy(&out, v, sizeof out);
  return out;
}

// (q - p).cross(point - p).dot(w), btVector3's arithmetic written out.
[[gnu::always_inline]] inline Lanes Turn(const btScalar (&p_x)[4], const btScalar (&p_y)[4], const btScalar (&p_z)[4],
                  const btScalar (&q_x)[4], const btScalar (&q_y)[4], const btScalar (&q_z)[4],
                  Lanes px, Lanes py, Lanes pz, Lanes wx, Lanes wy, Lanes wz) {
  const Lanes x = Load(p_x), y = Load(p_y), z = Load(p_z);
  const Lanes ex = Load(q_x) - x, ey = Load(q_y) - y, ez = Load(q_z) - z;
  const Lanes dx = px - x, dy = py - y, dz = pz - z;
  return (ey * dz - ez * dy) * wx + (ez * dx - ex * dz) * wy + (ex * dy - ey * dx) * wz;
}
}  // namespace sweep_detail

inline void SweepTriangles4::Set(size_t k, const SweepTriangle& t) {
  ax[k] = t.a.x(), ay[k] = t.a.y(), az[k] = t.a.z();
  bx[k] = t.b.x(), by[k] = t.b.y(), bz[k] = t.b.z();
  cx[k] = t.c.x(), cy[k] = t.c.y(), cz[k] = t.c.z();
  nx[k] = t.normal.x(), ny[k] = t.normal.y(), nz[k] = t.normal.z();
  offset[k] = t.offset;
}

inline SweepTriangle SweepTriangles4::Get(size_t k) const {
  return {btVector3(ax[k], ay[k], az[k]), btVector3(bx[k], by[k], bz[k]),
          btVector3(cx[k], cy[k], cz[k]), btVector3(nx[k], ny[k], nz[k]), offset[k]};
}

[[gnu::always_inline]] inline FaceContacts4 SweepSphereTriangleFaces(
    const btVector3& from, const btVector3& delta, btScalar radius, const SweepTriangles4& f) {
  using sweep_detail::Lanes, sweep_detail::LaneMask, sweep_detail::Load, sweep_detail::Turn;
  const Lanes wx = Load(f.nx), wy = Load(f.ny), wz = Load(f.nz);
  const LaneMask degenerate = (wx == 0) & (wy == 0) & (wz == 0);
  Lanes side = wx * from.x() + wy * from.y() + wz * from.z() - Load(f.offset);
  const LaneMask below = side < 0;
  FaceContacts4 r;
  r.nx = below ? -wx : wx, r.ny = below ? -wy : wy, r.nz = below ? -wz : wz;
  side = below ? -side : side;
  const Lanes approach = r.nx * delta.x() + r.ny * delta.y() + r.nz * delta.z();
  r.t = (side - radius) / -approach;
  r.px = from.x() + delta.x() * r.t - r.nx * radius;
  r.py = from.y() + delta.y() * r.t - r.ny * radius;
  r.pz = from.z() + delta.z() * r.t - r.nz * radius;
  const Lanes ab = Turn(f.ax, f.ay, f.az, f.bx, f.by, f.bz, r.px, r.py, r.pz, wx, wy, wz);
  const Lanes bc = Turn(f.bx, f.by, f.bz, f.cx, f.cy, f.cz, r.px, r.py, r.pz, wx, wy, wz);
  const Lanes ca = Turn(f.cx, f.cy, f.cz, f.ax, f.ay, f.az, r.px, r.py, r.pz, wx, wy, wz);
  const LaneMask clear = ~degenerate & (side > radius);
  r.hits = clear & (approach < 0) & ~(ab < 0) & ~(bc < 0) & ~(ca < 0);
  // Clear of the plane, the full sweep meets the face first (its own test of the inside, which
  // a NaN fails): beside the face, its edges are tried only for a contact before t.
  const LaneMask inside = (ab >= 0) & (bc >= 0) & (ca >= 0);
  const Lanes none = Lanes{} + std::numeric_limits<btScalar>::infinity();
  r.edge_bound = clear ? ((approach < 0) & ~inside ? r.t : none) : -none;
  return r;
}

}  // namespace engine::physics
