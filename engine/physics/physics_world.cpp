/*
 * Steps a Bullet world at a fixed rate and answers ray, sphere and box queries against it. Most
 * calls reach a shared WorldImpl, which holds the bodies, the layer matrix and the query-only
 * colliders that Bullet is never given. BeginFrame predicts how many steps the frame will run;
 * FixedStep counts up to that number and blends interpolated poses after the last one. Queries
 * flush pending structure changes, search Bullet's world, then visit the query-only colliders.
 * Both casts feed the two searches into one callback, so the nearest hit wins across both.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_ground.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<WorldImpl>(this)) {}

// Defaulted here and not in the header because unique_ptr needs the complete WorldImpl to delete
// it.
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::set_gravity(const Vec3& g) {
  impl_->world.setGravity(ToBt(g));
  // Bullet keeps gravity per body, so existing bodies are updated one by one. Records with no
  // Bullet body yet, or with use_gravity off, are passed over.
  for (auto& b : impl_->bodies)
    if (b->body && b->rb->use_gravity) b->body->setGravity(ToBt(g));
}

// The lower bound of 1 also keeps FixedStep from dividing by zero.
void PhysicsWorld::set_substeps(int n) { substeps_ = std::clamp(n, 1, 8); }

int PhysicsWorld::tyre_batch() const { return impl_->tyre_batch; }

void PhysicsWorld::set_tyre_batch(int n) { impl_->tyre_batch = std::clamp(n, 1, kSideBySide); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= layers::kCount || b < 0 || b >= layers::kCount) return;
  // Leaving early when nothing changes saves the re-insertion of every proxy below.
  if (GetLayerCollision(a, b) == collide) return;
  auto& m = impl_->matrix;
  if (collide) {
    // Both rows are written to keep the matrix symmetric: for layers 2 and 5, row 2 gains bit 5
    // (32) and row 5 gains bit 2 (4).
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  // Existing pairs must be re-evaluated: re-insert every proxy.
  btCollisionObjectArray& objs = impl_->world.getCollisionObjectArray();
  for (int i = 0; i < objs.size(); ++i) impl_->RefreshProxy(objs[i]);
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
  if (a < 0 || a >= layers::kCount || b < 0 || b >= layers::kCount) return false;
  return (impl_->matrix[a] >> b) & 1u;
}

bool PhysicsWorld::SetLayerCollision(std::string_view a, std::string_view b, bool collide) {
  int ia = layers::FromName(a), ib = layers::FromName(b);
  // Both names are resolved before anything is written. When both are unknown, only the first is
  // named in the log.
  if (ia < 0 || ib < 0) {
    log::Error("physics: unknown layer \"" + std::string(ia < 0 ? a : b) +
               "\" in SetLayerCollision; matrix unchanged");
    return false;
  }
  SetLayerCollision(ia, ib, collide);
  return true;
}

uint32_t PhysicsWorld::CollisionMask(int layer) const {
  return layer >= 0 && layer < layers::kCount ? impl_->matrix[layer] : 0u;
}

void PhysicsWorld::Flush() { impl_->Flush(); }

namespace {

// Query filter: layer bit in the mask, never triggers, never empty bodies.
bool QueryAccepts(const btBroadphaseProxy* proxy, uint32_t mask) {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
  if (!tag || tag->trigger) return false;
  // A body whose colliders are all gone may still exist in Bullet, but has nothing to hit.
  if (tag->body && tag->body->members.empty()) return false;
  // Only the object's own layer counts here. The proxy's filter mask is not read, so the collision
  // matrix does not limit queries.
  return (static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
}

// Bullet's closest-hit ray callback, extended to keep which child of a compound was hit, so that
// FillHit can find the collider.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, uint32_t mask)
      : ClosestRayResultCallback(from, to), mask(mask) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return QueryAccepts(proxy, mask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    // Remember the compound child that was hit (Bullet passes it as the triangle index).
    int c = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    btScalar f = ClosestRayResultCallback::addSingleResult(r, normal_in_world);
    // Assigned on every accepted hit, -1 included, so the child index of a farther hit on another
    // object cannot linger.
    child = c;  // Bullet only reports hits nearer than the best so far
    return f;
  }
  uint32_t mask;
  int child = -1;
};

// Static triangle meshes are swept exactly as they come from the broadphase (and skipped by
// Bullet's cast); everything else by Bullet's convex cast.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, btScalar radius, uint32_t mask,
                bool statics_only)
      : ClosestConvexResultCallback(from, to), radius(radius), mask(mask),
        statics_only(statics_only) {}
  // Does work as well as filtering: a static triangle mesh is swept right here into mesh_hit, and
  // the false returned for it keeps Bullet from casting against it again. SphereCast later
  // compares mesh_hit with Bullet's own best hit.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!QueryAccepts(proxy, mask)) return false;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // An object whose tag carries a body record belongs to a Rigidbody, kinematic ones included,
    // so it is left out.
    if (statics_only) {
      auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
      if (tag && tag->body) return false;
    }
    if (!IsStaticTriangleMesh(o)) return true;
    SweepStaticTriangleMesh(o, m_convexFromWorld, m_convexToWorld, radius, mesh_hit);
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    int c = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    btScalar f = ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
    child = c;  // only nearer hits reach here
    return f;
  }
  btScalar radius;
  uint32_t mask;
  bool statics_only;
  int child = -1;
  // Mutable because needsCollision, which fills it, is const.
  mutable WheelGroundHit mesh_hit;  // nearest exact hit on a static mesh
};

// Turns a Bullet hit into the engine's result. The rigidbody is null for an object without a body,
// and the game object is null when no collider is found for the child.
void FillHit(const WorldImpl& impl, const btCollisionObject* o, int child, const btVector3& point,
             const btVector3& normal, float distance, RaycastHit& hit) {
  hit.point = FromBt(point);
  hit.normal = glm::normalize(FromBt(normal));
  hit.distance = distance;
  hit.collider = impl.ColliderOf(o, child);
  auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
  hit.rigidbody = tag && tag->body ? tag->body->rb : nullptr;
  hit.game_object = hit.collider ? hit.collider->game_object() : nullptr;
}

// Whether a query-only record is on a layer of `mask` and may be hit at all.
bool QueryOnlyAccepts(const ColliderRecord& r, uint32_t mask) {
  if (r.collider->is_trigger) return false;
  // Masking with 31 keeps the shift below the width of the integer, beyond which it would be
  // undefined.
  return ((1u << (r.collider->game_object()->layer() & 31)) & mask) != 0;
}

// The comparisons are inclusive, so boxes that merely touch count as overlapping.
bool Overlaps(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1,
              const btVector3& hi1) {
  return lo0.x() <= hi1.x() && lo1.x() <= hi0.x() && lo0.y() <= hi1.y() && lo1.y() <= hi0.y() &&
         lo0.z() <= hi1.z() && lo1.z() <= hi0.z();
}

// Calls `visit(record, aabb_min, aabb_max)` for every query-only collider on `mask` whose
// box, posed where its transform is now, overlaps lo..hi: the queries' one pass over the
// colliders Bullet does not hold.
template <class Visit>
void ForQueryOnlyIn(WorldImpl& impl, uint32_t mask, const btVector3& lo, const btVector3& hi,
                    Visit&& visit) {
  for (ColliderRecord* r : impl.query_only) {
    if (!QueryOnlyAccepts(*r, mask)) continue;
    // Must come before getAabb, and before the visitor reads the object's world transform, since
    // both rely on the pose set here. Records rejected above are never posed.
    impl.PoseQueryOnly(*r);
    btVector3 a, b;
    r->shape->getAabb(r->object->getWorldTransform(), a, b);
    if (Overlaps(a, b, lo, hi)) visit(*r, a, b);
  }
}

struct BoundsCallback : btBroadphaseAabbCallback {
  BoundsCallback(const WorldImpl& impl, uint32_t mask, std::vector<ColliderBounds>& out)
      : impl(impl), mask(mask), out(out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    // Returning true in either case keeps the search going, as an overlap query wants every match.
    if (!QueryAccepts(proxy, mask)) return true;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    ColliderBounds b;
    b.min = FromBt(proxy->m_aabbMin);
    b.max = FromBt(proxy->m_aabbMax);
    // No single child is meant, so -1 is passed and a compound yields one entry with the box of
    // the whole object.
    b.collider = impl.ColliderOf(o, -1);
    b.game_object = b.collider ? b.collider->game_object() : nullptr;
    out.push_back(b);
    return true;
  }
  const WorldImpl& impl;
  uint32_t mask;
  std::vector<ColliderBounds>& out;
};

}  // namespace

void PhysicsWorld::OverlapBounds(const Vec3& min, const Vec3& max, uint32_t layer_mask,
                                 std::vector<ColliderBounds>& out) {
  out.clear();
  // Flushing first makes colliders added or removed since the last step count in this query.
  impl_->Flush();
  const btVector3 lo = ToBt(min), hi = ToBt(max);
  BoundsCallback cb(*impl_, layer_mask, out);
  impl_->broadphase.aabbTest(lo, hi, cb);
  ForQueryOnlyIn(*impl_, layer_mask, lo, hi,
                 [&](ColliderRecord& r, const btVector3& a, const btVector3& b) {
                   out.push_back({FromBt(a), FromBt(b), r.collider, r.collider->game_object()});
                 });
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                           uint32_t layer_mask, RaycastHit& hit) {
  hit = RaycastHit{};
  float len = glm::length(direction);
  // Written as negated comparisons so that NaN fails too. An infinite distance is refused because
  // the end point would not be finite.
  if (!(len > 1e-9f) || !(max_distance > 0) || !std::isfinite(max_distance)) return false;
  impl_->Flush();
  Vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * max_distance);
  RayCallback cb(from, to, layer_mask);
  impl_->world.rayTest(from, to, cb);
  // The box around the segment, component by component: a ray from (0,5,0) to (3,1,0) gives
  // (0,1,0) to (3,5,0).
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  ForQueryOnlyIn(*impl_, layer_mask, lo, hi,
                 [&](ColliderRecord& r, const btVector3&, const btVector3&) {
                   // Uses the same callback as the world test, so a query-only collider replaces
                   // the hit found so far only when it is nearer.
                   btCollisionWorld::rayTestSingle(
                       btTransform(btQuaternion::getIdentity(), from),
                       btTransform(btQuaternion::getIdentity(), to), r.object.get(),
                       r.shape.get(), r.object->getWorldTransform(), cb);
                 });
  if (!cb.hasHit()) return false;
  // The hit fraction is relative to the whole ray: 0.25 of a 10 m ray is a distance of 2.5.
  FillHit(*impl_, cb.m_collisionObject, cb.child, cb.m_hitPointWorld, cb.m_hitNormalWorld,
          cb.m_closestHitFraction * max_distance, hit);
  return true;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                              float max_distance, uint32_t layer_mask, RaycastHit& hit,
                              CastTargets targets) {
  hit = RaycastHit{};
  float len = glm::length(direction);
  if (!(len > 1e-9f) || !(max_distance > 0) || !std::isfinite(max_distance) || !(radius > 0))
    return false;
  impl_->Flush();
  Vec3 dir = direction / len;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * max_distance));
  SweepCallback cb(from.getOrigin(), to.getOrigin(), radius, layer_mask,
                   targets == CastTargets::kStaticOnly);
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0.0f);
  // The swept sphere reaches one radius beyond the path of its centre on every side, so the search
  // box grows by that much.
  const btVector3 pad(radius, radius, radius);
  btVector3 lo = from.getOrigin(), hi = from.getOrigin();
  lo.setMin(to.getOrigin());
  hi.setMax(to.getOrigin());
  lo -= pad;
  hi += pad;
  // Nearer hits than the best so far replace it (the callback keeps the closest).
  ForQueryOnlyIn(*impl_, layer_mask, lo, hi,
                 [&](ColliderRecord& r, const btVector3&, const btVector3&) {
                   btCollisionWorld::objectQuerySingle(&sphere, from, to, r.object.get(),
                                                       r.shape.get(), r.object->getWorldTransform(),
                                                       cb, 0.0f);
                 });
  const WheelGroundHit& m = cb.mesh_hit;
  // Both fractions run over the same path and can be compared directly. A mesh hit at 0.3 beats a
  // Bullet hit at 0.5, and a tie goes to the mesh.
  if (m.object && (!cb.m_hitCollisionObject || m.fraction <= cb.m_closestHitFraction)) {
    FillHit(*impl_, m.object, m.child, m.point, m.normal, m.fraction * max_distance, hit);
    return true;
  }
  if (!cb.m_hitCollisionObject) return false;
  FillHit(*impl_, cb.m_hitCollisionObject, cb.child, cb.m_hitPointWorld, cb.m_hitNormalWorld,
          cb.m_closestHitFraction * max_distance, hit);
  return true;
}

void PhysicsWorld::BeginFrame(Engine& engine) {
  // Puts true poses back before game code runs, replacing the blended ones from the previous
  // frame.
  impl_->RestorePoses();
  // Mirror the engine's accumulator to know how many steps this frame runs, and the fraction
  // of a step left over for interpolation.
  accumulator_ += engine.time().delta_time();
  // Absorbs rounding, so that a sum falling a hair short of a full step still counts as one.
  constexpr double kEpsilon = 1e-7;
  steps_expected_ = 0;
  while (accumulator_ + kEpsilon >= kFixedStep) {
    accumulator_ -= kFixedStep;
    ++steps_expected_;
  }
  // With a step of 0.02 s and 0.05 s accumulated, two steps are expected, 0.01 s is left and alpha
  // is 0.5. The clamp covers the slightly negative remainder that the tolerance allows.
  alpha_ = static_cast<float>(std::clamp(accumulator_ / kFixedStep, 0.0, 1.0));
  steps_this_frame_ = 0;
  // With no step to come, FixedStep will not do the blending this frame, so it is done here.
  if (steps_expected_ == 0) impl_->ApplyInterpolation(alpha_);
}

void PhysicsWorld::FixedStep(Engine&, float dt) {
  impl_->RestorePoses();  // in case the frame runs more steps than expected
  // Bodies and shapes must be up to date before transforms are synced and wheels prepared.
  impl_->Flush();
  impl_->SyncFromTransforms(dt);
  impl_->PrepareWheels();
  // One Bullet call per sub-step (Bullet's own accumulator would drift by rounding); Bullet
  // clears forces after every call, so the step's accumulated forces are re-applied each time.
  float sub = dt / static_cast<float>(substeps_);
  for (int i = 0; i < substeps_; ++i) {
    impl_->ApplyForces();
    // A maximum of 0 sub-steps tells Bullet to advance by exactly the time given, in one go. With
    // dt 0.02 and 4 sub-steps, each call advances 0.005 s.
    impl_->world.stepSimulation(sub, 0, sub);
  }
  // Cleared only after the loop, so a force acts through all sub-steps of one fixed step and no
  // longer.
  impl_->ClearForces();
  ++step_count_;
  // Transforms are written before contacts are delivered, so that the callbacks see the poses this
  // step produced.
  impl_->WriteTransforms();
  impl_->DeliverContacts();
  // Blending earlier would show blended poses to the FixedUpdate calls of the steps still to run.
  if (++steps_this_frame_ == steps_expected_) impl_->ApplyInterpolation(alpha_);
}

}  // namespace engine::physics
