#include "engine/physics/wheel_ground.h"

#include <algorithm>

#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

constexpr btScalar kGatherMargin = 0.05f;  // m added all round a gathered box
constexpr btScalar kLookahead = 0.1f;      // s of the body's motion a gathered box covers
constexpr btScalar kSpeedSlack = 0.1f;     // share of that travel added all round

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
      grid->ForEachOverlapping(cache.lo, cache.hi,
                               [this](const GroundTriangle& t) { cache.triangles.push_back(t); });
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
  cache.triangles.clear();
  cache.objects.clear();
  cache.version = impl.static_version;
  cache.mask = mask;
  ++cache.gathers;
  ObjectGather gather(cache, mask);
  impl.world.getBroadphase()->aabbTest(cache.lo, cache.hi, gather);
}

}  // namespace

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

bool SweepWheelGround(WorldImpl& impl, const BodyRecord& self, WheelGroundCache& cache,
                      const btVector3& start, const btVector3& end, btScalar radius,
                      uint32_t mask, const btVector3& up, btScalar min_up_dot,
                      WheelGroundHit& hit) {
  hit = WheelGroundHit{};
  btVector3 pad(radius, radius, radius);
  btVector3 lo = start, hi = start;
  lo.setMin(end), hi.setMax(end);
  lo -= pad, hi += pad;
  if (cache.version != impl.static_version || cache.mask != mask ||
      !Contains(cache.lo, cache.hi, lo, hi))
    Gather(impl, *self.body, cache, lo, hi, mask);

  // Static meshes: the exact sweep over the gathered triangles.
  btVector3 delta = end - start;
  // Faces first: their nearest contact lets most neighbours' edge tests end at once.
  SphereSweepHit s;
  for (int pass = 0; pass < 2; ++pass) {
    for (const GroundTriangle& t : cache.triangles) {
      if (!Overlaps(t.lo, t.hi, lo, hi)) continue;
      if (pass == 0 ? !SweepSphereTriangleFace(start, delta, radius, t.triangle, hit.fraction, s)
                    : !SweepSphereTriangle(start, delta, radius, t.triangle, hit.fraction, s))
        continue;
      if (s.normal.dot(up) < min_up_dot) continue;
      hit.object = t.object;
      hit.child = t.index;
      hit.fraction = s.fraction;
      hit.point = s.point;
      hit.normal = s.normal;
    }
  }

  // Other static colliders and the bodies: Bullet's convex cast, nearer hits only.
  BulletSweep sweep(start, end, up, min_up_dot);
  sweep.m_closestHitFraction = hit.fraction;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), start), to(btQuaternion::getIdentity(), end);
  for (const btCollisionObject* o : cache.objects) {
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy || !Overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) continue;
    btCollisionWorld::objectQuerySingle(&sphere, from, to, const_cast<btCollisionObject*>(o),
                                        o->getCollisionShape(), o->getWorldTransform(), sweep, 0);
  }
  for (const auto& bp : impl.bodies) {
    const BodyRecord& b = *bp;
    if (&b == &self || !b.body || b.members.empty()) continue;
    const btBroadphaseProxy* proxy = b.body->getBroadphaseHandle();
    if (!proxy || (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) == 0) continue;
    if (!Overlaps(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) continue;
    btCollisionWorld::objectQuerySingle(&sphere, from, to, b.body.get(),
                                        b.body->getCollisionShape(), b.body->getWorldTransform(),
                                        sweep, 0);
  }
  if (sweep.m_hitCollisionObject) {  // hasHit() only compares the fraction
    hit.object = sweep.m_hitCollisionObject;
    hit.child = sweep.child;
    hit.fraction = sweep.m_closestHitFraction;
    hit.point = sweep.m_hitPointWorld;
    hit.normal = sweep.m_hitNormalWorld.normalized();
  }
  return hit.object != nullptr;
}

}  // namespace engine::physics
