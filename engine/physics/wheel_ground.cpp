#include "engine/physics/wheel_ground.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

constexpr btScalar kGatherMargin = 0.05f;  // m added all round a gathered box
constexpr btScalar kLookahead = 0.1f;      // s of the body's motion a gathered box covers
constexpr btScalar kSpeedSlack = 0.1f;     // share of that travel added all round
// m added to a sweep's reach when deciding that a triangle cannot be touched before the nearest
// contact found so far: far more than the rounding of the sweep's arithmetic.
constexpr btScalar kReachSlack = 0.01f;

bool Overlaps(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1,
              const btVector3& hi1) {
  return lo0.x() <= hi1.x() && hi0.x() >= lo1.x() && lo0.y() <= hi1.y() && hi0.y() >= lo1.y() &&
         lo0.z() <= hi1.z() && hi0.z() >= lo1.z();
}

bool Contains(const btVector3& lo, const btVector3& hi, const btVector3& in_lo,
              const btVector3& in_hi) {
  return lo.x() <= in_lo.x() && lo.y() <= in_lo.y() && lo.z() <= in_lo.z() &&
         hi.x() >= in_hi.x() && hi.y() >= in_hi.y() && hi.z() >= in_hi.z();
}

// Place k of a block of boxes overlaps lo..hi.
bool Overlaps(const GroundBoxes& b, int k, const btVector3& lo, const btVector3& hi) {
  return (b.lo_x[k] <= hi.x()) & (b.hi_x[k] >= lo.x()) & (b.lo_y[k] <= hi.y()) &
         (b.hi_y[k] >= lo.y()) & (b.lo_z[k] <= hi.z()) & (b.hi_z[k] >= lo.z());
}

static_assert(GroundBoxes::kCount == SweepTriangles4::kCount);

// Bit k set when place k of the block overlaps lo..hi, by the comparisons of Overlaps above.
uint32_t OverlappingPlaces(const GroundBoxes& b, const btVector3& lo, const btVector3& hi) {
  using sweep_detail::LaneMask, sweep_detail::Load;
  const LaneMask m = (Load(b.lo_x) <= hi.x()) & (Load(b.hi_x) >= lo.x()) &
                     (Load(b.lo_y) <= hi.y()) & (Load(b.hi_y) >= lo.y()) &
                     (Load(b.lo_z) <= hi.z()) & (Load(b.hi_z) >= lo.z());
  return (m[0] & 1u) | (m[1] & 2u) | (m[2] & 4u) | (m[3] & 8u);
}

// Appends the box of the cache's `index`-th triangle; a new block's places start empty (NaN,
// which overlaps nothing).
void AddBox(std::vector<GroundBoxes>& blocks, size_t index, const btVector3& lo,
            const btVector3& hi) {
  const int k = static_cast<int>(index % GroundBoxes::kCount);
  if (k == 0) {
    GroundBoxes empty;
    std::fill_n(&empty.lo_x[0], sizeof empty / sizeof(btScalar),
                std::numeric_limits<btScalar>::quiet_NaN());
    blocks.push_back(empty);
  }
  GroundBoxes& b = blocks.back();
  b.lo_x[k] = lo.x(), b.lo_y[k] = lo.y(), b.lo_z[k] = lo.z();
  b.hi_x[k] = hi.x(), b.hi_y[k] = hi.y(), b.hi_z[k] = hi.z();
}

// Bullet's convex cast for the colliders that are not static triangle meshes; remembers the
// compound child (or triangle) index of the nearest hit, and passes over steep contacts.
struct BulletSweep : btCollisionWorld::ClosestConvexResultCallback {
  BulletSweep(const btVector3& a, const btVector3& b, const btVector3& up, btScalar min_up_dot)
      : ClosestConvexResultCallback(a, b), up(up), min_up_dot(min_up_dot) {}
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
    const btVector3 n = world_normal ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                           r.m_hitNormalLocal;
    if (n.dot(up) < min_up_dot * n.length()) return m_closestHitFraction;
    int c = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    btScalar f = ClosestConvexResultCallback::addSingleResult(r, world_normal);
    child = c;  // only nearer hits reach here
    return f;
  }
  int child = -1;
  btVector3 up;
  btScalar min_up_dot;
};

// What Bullet's convex cast of a wheel's sphere needs, for the nearer hits than `fraction`.
struct CastState {
  CastState(const btVector3& start, const btVector3& end, btScalar radius, const btVector3& up,
            btScalar min_up_dot, btScalar fraction)
      : sweep(start, end, up, min_up_dot),
        sphere(radius),
        from(btQuaternion::getIdentity(), start),
        to(btQuaternion::getIdentity(), end) {
    sweep.m_closestHitFraction = fraction;
  }
  BulletSweep sweep;
  btSphereShape sphere;
  btTransform from, to;
};

// A static collider whose broadphase box overlaps lo..hi.
bool ObjectInBox(const btCollisionObject& o, const btVector3& lo, const btVector3& hi) {
  const btBroadphaseProxy* proxy = o.getBroadphaseHandle();
  return proxy && Overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi);
}

// A body on a layer of `mask` whose broadphase box overlaps lo..hi.
bool BodyInBox(const BodyRecord& b, uint32_t mask, const btVector3& lo, const btVector3& hi) {
  const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
  return proxy && (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0 &&
         Overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi);
}

// Bullet's convex cast of a wheel's sweep against the static colliders of `cache` and the
// bodies of `near` in lo..hi, in that order; a nearer hit than `hit` replaces it. Out of line:
// the cast's state is large and few sweeps need it.
[[gnu::noinline]] void CastOthers(const WheelGroundCache& cache, const NearBodies& near,
                                  const btVector3& start, const btVector3& end, btScalar radius,
                                  uint32_t mask, const btVector3& up, btScalar min_up_dot,
                                  const btVector3& lo, const btVector3& hi, WheelGroundHit& hit) {
  CastState cast(start, end, radius, up, min_up_dot, hit.fraction);
  auto cast_against = [&](const btCollisionObject* o) {
    btCollisionWorld::objectQuerySingle(&cast.sphere, cast.from, cast.to,
                                        const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                        o->getWorldTransform(), cast.sweep, 0);
  };
  for (const btCollisionObject* o : cache.objects)
    if (ObjectInBox(*o, lo, hi)) cast_against(o);
  for (const BodyRecord* b : near.bodies)
    if (BodyInBox(*b, mask, lo, hi)) cast_against(b->body.get());
  if (!cast.sweep.m_hitCollisionObject) return;  // hasHit() only compares the fraction
  const BulletSweep& sweep = cast.sweep;
  hit.object = sweep.m_hitCollisionObject;
  hit.child = sweep.child;
  hit.fraction = sweep.m_closestHitFraction;
  hit.point = sweep.m_hitPointWorld;
  hit.normal = sweep.m_hitNormalWorld.normalized();
}

// The static colliders in the cache's box that `mask` accepts.
struct ObjectGather : btBroadphaseAabbCallback {
  ObjectGather(WheelGroundCache& cache, uint32_t mask) : cache(cache), mask(mask) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    // Bodies move within the step: SweepWheelGround tests them every sub-step instead.
    if (!tag || tag->trigger || tag->body) return true;
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      cache.objects.push_back(o);
      return true;
    }
    if (const MeshGrid* grid = StaticMeshGrid(o))
      grid->ForEachOverlapping(cache.lo, cache.hi, [this](const GroundTriangle& t) {
        const size_t n = cache.sources.size();
        AddBox(cache.boxes, n, t.lo, t.hi);
        if (n % SweepTriangles4::kCount == 0) cache.faces.emplace_back();
        cache.faces.back().Set(n % SweepTriangles4::kCount, t.triangle);
        cache.sources.push_back({t.object, t.index});
      });
    return true;
  }
  WheelGroundCache& cache;
  uint32_t mask;
};

// Gathers for the sweep box lo..hi grown by the body's travel over the look-ahead time.
void Gather(WorldImpl& impl, const btRigidBody& body, WheelGroundCache& cache, btVector3 lo,
            btVector3 hi, uint32_t mask) {
  const btScalar step = kLookahead;
  btVector3 travel = body.getLinearVelocity() * step;
  btVector3 reach = (lo + hi) * 0.5f - body.getCenterOfMassPosition();
  btScalar spin = body.getAngularVelocity().length() * step *
                  (reach.length() + (hi - lo).length() * 0.5f);
  btScalar all_round = kGatherMargin + spin + kSpeedSlack * travel.length();
  btVector3 pad(all_round, all_round, all_round);
  lo.setMin(lo + travel);
  hi.setMax(hi + travel);
  cache.lo = lo - pad;
  cache.hi = hi + pad;
  cache.sources.clear();
  cache.boxes.clear();
  cache.faces.clear();
  cache.objects.clear();
  cache.version = impl.static_version;
  cache.mask = mask;
  ++cache.gathers;
  ObjectGather gather(cache, mask);
  impl.world.getBroadphase()->aabbTest(cache.lo, cache.hi, gather);
}

// The bodies the wheels' sweeps may hit, among the broadphase's proxies in a box.
struct BodyGather : btBroadphaseAabbCallback {
  BodyGather(const BodyRecord& self, const btVector3& lo, const btVector3& hi, uint32_t mask,
             std::vector<const BodyRecord*>& out)
      : self(self), lo(lo), hi(hi), mask(mask), out(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    // A body's own object: its tag names the body and no collider (triggers name theirs).
    if (!tag || !tag->body || tag->collider || tag->trigger) return true;
    const BodyRecord* b = tag->body;
    if (b == &self || b->body.get() != o || b->members.empty()) return true;
    if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) return true;
    // The tree's boxes are padded: the proxy's own box decides, as in the sweeps.
    if (Overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) out.push_back(b);
    return true;
  }
  const BodyRecord& self;
  btVector3 lo, hi;
  uint32_t mask;
  std::vector<const BodyRecord*>& out;
};

}  // namespace

void FindNearBodies(WorldImpl& impl, const BodyRecord& self, const btVector3& lo,
                    const btVector3& hi, uint32_t mask, NearBodies& out) {
  out.bodies.clear();
  BodyGather gather(self, lo, hi, mask, out.bodies);
  impl.world.getBroadphase()->aabbTest(lo, hi, gather);
  // The tree reports in its own order; the sweeps take the nearest hit with the first found
  // winning a tie, so keep the world's order (bodies get rising ids as they are enabled).
  std::sort(out.bodies.begin(), out.bodies.end(), [](const BodyRecord* x, const BodyRecord* y) {
    return x->order < y->order;
  });
}

bool IsStaticTriangleMesh(const btCollisionObject* object) {
  auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
  return tag && !tag->body && !tag->trigger &&
         object->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE;
}

const MeshGrid* StaticMeshGrid(const btCollisionObject* object) {
  auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
  if (!tag || !tag->grid) return nullptr;
  if (!tag->grid->Fresh(object)) tag->grid->Build(object);
  return tag->grid;
}

bool SweepStaticTriangleMesh(const btCollisionObject* object, const btVector3& start,
                             const btVector3& end, btScalar radius, WheelGroundHit& hit) {
  const MeshGrid* grid = StaticMeshGrid(object);
  if (!grid) return false;
  btVector3 pad(radius, radius, radius);
  btVector3 lo = start, hi = start;
  lo.setMin(end), hi.setMax(end);
  const btVector3 delta = end - start;
  bool found = false;
  grid->ForEachOverlapping(lo - pad, hi + pad, [&](const GroundTriangle& t) {
    SphereSweepHit s;
    if (!SweepSphereTriangle(start, delta, radius, t.triangle, hit.fraction, s)) return;
    found = true;
    hit.object = object;
    hit.child = t.index;
    hit.fraction = s.fraction;
    hit.point = s.point;
    hit.normal = s.normal;
  });
  return found;
}

bool SweepWheelGround(WorldImpl& impl, const BodyRecord& self, const NearBodies& near,
                      WheelGroundCache& cache, const btVector3& start, const btVector3& end,
                      btScalar radius, uint32_t mask, const btVector3& up, btScalar min_up_dot,
                      WheelGroundHit& hit) {
  hit = WheelGroundHit{};
  btVector3 pad(radius, radius, radius);
  btVector3 lo = start, hi = start;
  lo.setMin(end), hi.setMax(end);
  lo -= pad, hi += pad;
  if (cache.version != impl.static_version || cache.mask != mask ||
      !Contains(cache.lo, cache.hi, lo, hi))
    Gather(impl, *self.body, cache, lo, hi, mask);

  // Static meshes: the exact sweep over the gathered triangles. Faces first, in one scan that
  // also notes the triangles in the sweep's box: their nearest contact lets most neighbours'
  // edge tests end at once.
  const btVector3 delta = end - start;
  SphereSweepHit s;
  // A contact too steep to stand on leaves the nearest hit as it was, and so does any contact
  // with a triangle too steep to stand on: a sphere pressed into a wall touches the edges the
  // wall's triangles share, and those would face up enough to pass for ground.
  auto take = [&](uint32_t i) {
    if (s.normal.dot(up) < min_up_dot) return;
    const SweepTriangles4& block = cache.faces[i / SweepTriangles4::kCount];
    const size_t k = i % SweepTriangles4::kCount;
    if (std::abs(btVector3(block.nx[k], block.ny[k], block.nz[k]).dot(up)) < min_up_dot) return;
    hit.object = cache.sources[i].object;
    hit.child = cache.sources[i].index;
    hit.fraction = s.fraction;
    hit.point = s.point;
    hit.normal = s.normal;
  };
  cache.near.clear();
  for (uint32_t block = 0, n = static_cast<uint32_t>(cache.boxes.size()); block < n; ++block) {
    uint32_t places = OverlappingPlaces(cache.boxes[block], lo, hi);
    if (!places) continue;
    const FaceContacts4 faces = SweepSphereTriangleFaces(start, delta, radius, cache.faces[block]);
    for (; places; places &= places - 1) {
      const int k = std::countr_zero(places);
      const uint32_t i = block * GroundBoxes::kCount + k;
      cache.near.push_back({i, faces.edge_bound[k]});
      if (!faces.hits[k] || !(faces.t[k] < hit.fraction)) continue;
      s.fraction = faces.t[k];
      s.point = btVector3(faces.px[k], faces.py[k], faces.pz[k]);
      s.normal = btVector3(faces.nx[k], faces.ny[k], faces.nz[k]);
      take(i);
    }
  }
  // Then edges and corners, of the triangles that the sphere can still reach before the
  // nearest contact so far: a contact lies within its radius of the part of the sweep up to it.
  btScalar reach_fraction = -1;
  btVector3 reach_lo = lo, reach_hi = hi;
  for (const WheelGroundCache::Near& near_one : cache.near) {
    // The face pass met this face already, or its edges cannot come before the nearest contact.
    if (!(near_one.edge_bound < hit.fraction)) continue;
    const uint32_t i = near_one.index;
    if (hit.fraction != reach_fraction) {
      reach_fraction = hit.fraction;
      const btVector3 stop = start + delta * hit.fraction;
      const btScalar r = radius + kReachSlack;
      reach_lo = start, reach_hi = start;
      reach_lo.setMin(stop), reach_hi.setMax(stop);
      reach_lo -= btVector3(r, r, r), reach_hi += btVector3(r, r, r);
    }
    if (!Overlaps(cache.boxes[i / GroundBoxes::kCount], i % GroundBoxes::kCount, reach_lo,
                  reach_hi))
      continue;
    const SweepTriangle t = cache.faces[i / SweepTriangles4::kCount].Get(i % SweepTriangles4::kCount);
    if (SweepSphereTriangle(start, delta, radius, t, hit.fraction, s)) take(i);
  }

  // Other static colliders and the bodies: Bullet's convex cast, nearer hits only. Most sweeps
  // have none in their box, and set up no cast.
  const bool any =
      std::any_of(cache.objects.begin(), cache.objects.end(),
                  [&](const btCollisionObject* o) { return ObjectInBox(*o, lo, hi); }) ||
      std::any_of(near.bodies.begin(), near.bodies.end(),
                  [&](const BodyRecord* b) { return BodyInBox(*b, mask, lo, hi); });
  if (any) CastOthers(cache, near, start, end, radius, mask, up, min_up_dot, lo, hi, hit);
  return hit.object != nullptr;
}

}  // namespace engine::physics
