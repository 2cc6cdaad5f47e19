// The Bullet side of PhysicsWorld: records, structure flushes, transform sync and the
// per-step bookkeeping. Contacts live in contacts.cpp, the wheels in wheel_solver.cpp.
#include "engine/physics/world_impl.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine::physics {
namespace {

constexpr float kPi = 3.14159265358979f;

// Per-step drag law v /= 1 + drag·dt, as Bullet's damping (v *= (1 − d)^dt).
float DampingFor(float drag) {
  // The negated test also catches NaN, which then gives no damping, as zero and negative drag do.
  if (!(drag > 0)) return 0;
  // Bullet scales velocity by (1 − d)^dt, so d is solved to make one fixed step multiply by 1 / (1
  // + drag·step). For a step of 0.02 s and drag 1: 1.02^−50 ≈ 0.37, d ≈ 0.63, and 0.37^0.02 ≈ 1 /
  // 1.02. Sub-steps that add up to the fixed step multiply to the same total.
  return std::clamp(1.0f - std::pow(1.0f + drag * kFixedStep, -1.0f / kFixedStep), 0.0f, 1.0f);
}

constexpr btScalar kNearPad = 0.25f;  // m around a body's box in the mesh pre-check

// True when the pair's collision algorithm keeps any contact point, which only Bullet's own
// pass may refresh or drop.
bool HasContacts(const btBroadphasePair& pair) {
  // Bullet creates the algorithm on a pair's first full near-phase pass, so a pair without one
  // cannot hold contacts yet.
  if (!pair.m_algorithm) return false;
  static btManifoldArray manifolds;  // main thread only; keeps its capacity
  manifolds.resize(0);
  pair.m_algorithm->getAllContactManifolds(manifolds);
  // A manifold can outlive its points, so points are counted rather than manifolds.
  for (int i = 0; i < manifolds.size(); ++i)
    if (manifolds[i]->getNumContacts() > 0) return true;
  return false;
}

bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) <= 1e-5f; }
// q and −q are the same rotation, hence the absolute value. The dot is the cosine of half the
// angle between them, so the bound allows roughly 0.05° of turn.
bool Near(const Quat& a, const Quat& b) { return std::abs(glm::dot(a, b)) >= 1.0f - 1e-7f; }

// Pose of a collider's shape in the world (centre offset scaled), and the object's scale.
void ColliderPose(const Collider& c, Vec3& pos, Quat& rot) {
  const Transform& t = *c.transform();
  // TransformPoint already carries the object's scale into the centre offset. The shape's own size
  // gets its scale separately, in BuildShape.
  pos = t.TransformPoint(c.center);
  rot = t.rotation();
}

}  // namespace

// Bullet's full pass is needed as soon as one body has a CCD threshold. Otherwise only its two
// side effects are reproduced: last step's predictive manifolds are released and the hit fractions
// go back to 1, so that no body's motion is cut short by an old value.
void StepWorld::createPredictiveContacts(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdMotionThreshold() != 0)
      return btDiscreteDynamicsWorld::createPredictiveContacts(dt);
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    m_nonStaticRigidBodies[i]->setHitFraction(1);
}

WorldImpl::WorldImpl(PhysicsWorld* o) : owner(o) {
  // All bits set: until the matrix is changed, every layer collides with every other.
  matrix.fill(0xFFFFFFFFu);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);  // static colliders update their boxes when moved
  world.getPairCache()->setOverlapFilterCallback(this);
  // The final true asks for the callback before each sub-step instead of after it. PreTick gets
  // `this` back through getWorldUserInfo.
  world.setInternalTickCallback(&WorldImpl::PreTick, this, true);
  dispatcher.setNearCallback(&WorldImpl::NearCallback);
}

WorldImpl::~WorldImpl() {
  // Components outlive nothing here: detach them so their OnDisable does not reach back.
  for (auto& w : wheels) w->wheel->world_ = nullptr, w->wheel->record_ = nullptr;
  // Colliders go before bodies because DestroyOwnObject reads the record's owner and takes objects
  // out of a world that must still be whole.
  for (auto& c : colliders) {
    DestroyOwnObject(*c);
    c->collider->world_ = nullptr;
    c->collider->record_ = nullptr;
  }
  // The Bullet world keeps raw pointers, so each body leaves it before its record frees it.
  for (auto& b : bodies) {
    if (b->body) world.removeRigidBody(b->body.get());
    b->rb->world_ = nullptr;
    b->rb->record_ = nullptr;
  }
}

// Bullet asks this when two boxes begin to overlap, and a refused pair gets no near-phase work.
// The answer rests on the tags, the members and the layer bits at that moment, so a later layer
// change has to go through RefreshProxy.
bool WorldImpl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
  auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
  auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
  if (!t0 || !t1) return false;
  if (!t0->body && !t1->body) return false;           // static (or static trigger) pairs
  if (t0->body && t0->body == t1->body) return false;  // a body and its own triggers
  // A body without members has an empty compound, so there is nothing for it to touch. Its
  // triggers are separate objects and still pair.
  if (t0->body && !t0->trigger && t0->body->members.empty()) return false;
  if (t1->body && !t1->trigger && t1->body->members.empty()) return false;
  // Each proxy's group is its layer bit.
  uint32_t g0 = static_cast<uint32_t>(p0->m_collisionFilterGroup);
  uint32_t g1 = static_cast<uint32_t>(p1->m_collisionFilterGroup);
  // Without this test a zero group would count 32 trailing zeros, wrap to 0 under the mask and
  // pass for layer 0.
  if (g0 == 0 || g1 == 0) return false;
  // The group's bit position is the row: group 8 is layer 3, so row 3 is tested for the other
  // proxy's bit. Only the first proxy's row is read, so the result is independent of proxy order
  // only while the matrix is symmetric.
  return (matrix[std::countr_zero(g0) & 31] & g1) != 0;
}

// Spares Bullet the mesh collision when a body's box touches no triangle of a static mesh, as when
// a truck is inside the bounds of a large terrain but above its surface. All other pairs take
// Bullet's default route.
void WorldImpl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info) {
  btBroadphaseProxy* p0 = pair.m_pProxy0;
  btBroadphaseProxy* p1 = pair.m_pProxy1;
  auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
  auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
  const btCollisionObject* mesh = nullptr;
  const btBroadphaseProxy* other = nullptr;
  // CreateOwnObject sets the grid only on static, non-trigger triangle meshes, so a non-null grid
  // is enough to recognise one. The other side must be solid and belong to a body.
  if (t0 && t0->grid && t1 && t1->body && !t1->trigger) mesh = o0, other = p1;
  if (t1 && t1->grid && t0 && t0->body && !t0->trigger) mesh = o1, other = p0;
  if (mesh && !HasContacts(pair)) {
    // The body's broadphase box already holds its predicted motion and Bullet's contact
    // margin; the pad covers the margins the mesh collision adds on top.
    const btVector3 pad(kNearPad, kNearPad, kNearPad);
    const MeshGrid* grid = StaticMeshGrid(mesh);
    // A skipped pair stays in the pair cache and is tested again on the next dispatch, so contact
    // begins as soon as the box reaches a triangle.
    if (grid && !grid->AnyTouching(other->m_aabbMin - pad, other->m_aabbMax + pad)) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void WorldImpl::RefreshProxy(btCollisionObject* o) {
  // Refreshing destroys the proxy and makes a new one, which drops its pairs and has them filtered
  // again under the current group and mask. An object outside the world has no handle and needs
  // none of this.
  if (o->getBroadphaseHandle()) world.refreshBroadphaseProxy(o);
}

// ---- Registration --------------------------------------------------------------------------

void WorldImpl::AddBody(Rigidbody* rb) {
  auto rec = std::make_unique<BodyRecord>();
  rec->rb = rb;
  // The tag points into a record held by unique_ptr, so its address stays good while the vector of
  // records grows.
  rec->tag.body = rec.get();
  rb->record_ = rec.get();
  // Bodies, colliders and wheels draw from one rising counter, so a lower id means an earlier
  // registration. Flush sorts members and wheels by it.
  rb->id_ = next_id++;
  rec->order = rb->id_;
  bodies.push_back(std::move(rec));
  // No Bullet body exists yet; the next Flush builds it once the members are known.
  dirty = true;
}

void WorldImpl::RemoveBody(Rigidbody* rb) {
  BodyRecord* b = rb->record_;
  if (!b) return;
  if (b->body) world.removeRigidBody(b->body.get());
  for (auto& c : colliders)
    if (c->owner == b) {
      c->owner = nullptr;
      // The dirty mark also covers solid members: the next Flush finds them a body further up the
      // hierarchy or makes them static.
      c->shape_dirty = true;  // its own object (if a trigger) is rebuilt as static
      DestroyOwnObject(*c);
    }
  for (auto& w : wheels)
    if (w->owner == b) w->owner = nullptr;
  rb->record_ = nullptr;
  // This frees the record with its compound and Bullet body, so the pointers to it are cleared
  // first.
  std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
  dirty = true;
}

void WorldImpl::AddCollider(Collider* c) {
  auto rec = std::make_unique<ColliderRecord>();
  rec->collider = c;
  rec->tag.collider = c;
  c->record_ = rec.get();
  c->id_ = next_id++;
  colliders.push_back(std::move(rec));
  dirty = true;
}

void WorldImpl::RemoveCollider(Collider* c) {
  ColliderRecord* r = c->record_;
  if (!r) return;
  DestroyOwnObject(*r);
  if (BodyRecord* b = r->owner) {
    auto it = std::find(b->members.begin(), b->members.end(), r);
    if (it != b->members.end()) {
      // Keep the compound valid until the next flush rebuilds it.
      if (b->compound) b->compound->removeChildShape(r->shape.get());
      b->members.erase(it);
    }
    // The body's centre of mass and inertia still include the removed collider until Flush
    // rebuilds it.
    b->shape_dirty = true;
  }
  // Both lists hold plain collider pointers and are purged, so neither keeps one to a collider
  // that may be gone.
  std::erase_if(triggers, [c](const TriggerPair& p) { return p.a == c || p.b == c; });
  std::erase_if(prev_triggers, [c](const TriggerPair& p) { return p.a == c || p.b == c; });
  c->record_ = nullptr;
  // This frees the record and its shape, and `r` dangles afterwards. The own object and the
  // compound's child have to be gone by now.
  std::erase_if(colliders, [r](const auto& p) { return p.get() == r; });
  dirty = true;
}

void WorldImpl::AddWheel(WheelCollider* w) {
  auto rec = std::make_unique<WheelRecord>();
  rec->wheel = w;
  w->record_ = rec.get();
  w->id_ = next_id++;
  wheels.push_back(std::move(rec));
  dirty = true;
}

void WorldImpl::RemoveWheel(WheelCollider* w) {
  WheelRecord* r = w->record_;
  if (!r) return;
  if (r->owner) {
    std::erase(r->owner->wheels, r);
    // Bullet knows nothing of wheels, so no Flush is needed. The mark makes PrepareWheels spread
    // the body's mass over the wheels that remain.
    r->owner->sprung_dirty = true;
  }
  w->record_ = nullptr;
  std::erase_if(wheels, [r](const auto& p) { return p.get() == r; });
}

// ---- Structure -----------------------------------------------------------------------------

BodyRecord* WorldImpl::FindBody(GameObject* object) const {
  for (GameObject* o = object; o;) {
    // The nearest registered Rigidbody wins, starting with the object itself. One without a record
    // is passed over and the search goes on upward.
    if (auto* rb = o->GetComponent<Rigidbody>())
      if (rb->record_) return rb->record_;
    Transform* p = o->transform().parent();
    o = p ? p->game_object() : nullptr;
  }
  return nullptr;
}

// Bakes the collider's scale into a new shape and sets the volume RebuildBody uses as its weight.
// The old shape is freed here, so the caller must first take it out of any compound or object, or,
// as PoseQueryOnly does, hand the new one over at once.
void WorldImpl::BuildShape(ColliderRecord& r) {
  Collider* c = r.collider;
  // A mirrored object has negative scale; shapes need positive sizes.
  Vec3 s = glm::abs(c->transform()->lossy_scale());
  r.scale = s;
  if (r.grid) r.grid->Clear();  // it reads the arrays about to go
  r.mesh.reset();
  r.mesh_keepalive.reset();
  r.shape.reset();
  if (auto* box = dynamic_cast<BoxCollider*>(c)) {
    Vec3 half = glm::max(glm::abs(box->size) * s * 0.5f, Vec3(0.001f));
    r.shape = std::make_unique<btBoxShape>(ToBt(half));
    r.volume = 8 * half.x * half.y * half.z;
  } else if (auto* sph = dynamic_cast<SphereCollider*>(c)) {
    // A sphere cannot stretch, so the largest axis scale applies: radius 0.5 under scale (1, 2, 1)
    // becomes 1.
    float rad = std::max(std::abs(sph->radius) * std::max({s.x, s.y, s.z}), 0.001f);
    r.shape = std::make_unique<btSphereShape>(rad);
    r.volume = 4.0f / 3.0f * kPi * rad * rad * rad;
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
    int axis = std::clamp(cap->direction, 0, 2);
    // The length follows the capsule's own axis and the radius the larger of the other two; for
    // axis 1 these are z and x.
    float along = s[axis], across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    float rad = std::max(std::abs(cap->radius) * across, 0.001f);
    // The collider's height includes both caps, while Bullet wants only the distance between their
    // centres. Height 2 with radius 0.5 leaves 1; height 0.8 would give −0.2 and is held at 0,
    // which makes a sphere.
    float cyl = std::max(std::abs(cap->height) * along - 2 * rad, 0.0f);
    if (axis == 0) r.shape = std::make_unique<btCapsuleShapeX>(rad, cyl);
    else if (axis == 1) r.shape = std::make_unique<btCapsuleShape>(rad, cyl);
    else r.shape = std::make_unique<btCapsuleShapeZ>(rad, cyl);
    r.volume = kPi * rad * rad * cyl + 4.0f / 3.0f * kPi * rad * rad * rad;
  } else if (auto* mc = dynamic_cast<MeshCollider*>(c)) {
    std::shared_ptr<const TriangleMesh> data = mc->mesh_data();
    // Triggers, static colliders and those of kinematic bodies may stay concave.
    bool dynamic_body = r.owner && !r.owner->rb->is_kinematic && !c->is_trigger;
    bool convex = mc->convex;
    if (!convex && dynamic_body) {
      log::Warning("physics: MeshCollider on \"" + c->game_object()->Path() +
                   "\" is concave on a dynamic body; using its convex hull");
      convex = true;
    }
    if (data && !data->vertices.empty() && (convex || data->indices.size() >= 3)) {
      Vec3 lo(1e30f), hi(-1e30f);
      for (const Vec3& v : data->vertices) lo = glm::min(lo, v * s), hi = glm::max(hi, v * s);
      Vec3 ext = hi - lo;
      // The volume of the bounding box serves for the mesh's own. It only weighs this collider
      // against the body's others, and the floor keeps a flat mesh from weighing nothing.
      r.volume = std::max(ext.x * ext.y * ext.z, 1e-6f);
      if (convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update, which recalcLocalAabb then does once for all
        // points.
        for (const Vec3& v : data->vertices) hull->addPoint(ToBt(v * s), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        r.shape = std::move(hull);
      } else {
        std::unique_ptr<btStridingMeshInterface> tm;
        if (s == Vec3(1)) {
          // Unscaled, Bullet reads the collider's own arrays, which it never writes.
          static_assert(sizeof(Vec3) == 3 * sizeof(btScalar) && sizeof(uint32_t) == sizeof(int));
          tm = std::make_unique<btTriangleIndexVertexArray>(
              static_cast<int>(data->indices.size() / 3),
              reinterpret_cast<int*>(const_cast<uint32_t*>(data->indices.data())),
              static_cast<int>(3 * sizeof(uint32_t)), static_cast<int>(data->vertices.size()),
              const_cast<btScalar*>(&data->vertices[0].x), static_cast<int>(sizeof(Vec3)));
          // Bullet holds bare pointers into these arrays, so the mesh data must live as long as
          // the shape.
          r.mesh_keepalive = data;
        } else {
          auto copy = std::make_unique<btTriangleMesh>(true, false);
          copy->preallocateVertices(static_cast<int>(data->vertices.size()));
          copy->preallocateIndices(static_cast<int>(data->indices.size()));
          // Passing false turns off the merging of equal vertices, so each keeps its position in
          // the array and the mesh's indices can be used unchanged.
          for (const Vec3& v : data->vertices) copy->findOrAddVertex(ToBt(v * s), false);
          for (size_t i = 0; i + 2 < data->indices.size(); i += 3) {
            copy->addTriangleIndices(static_cast<int>(data->indices[i]),
                                     static_cast<int>(data->indices[i + 1]),
                                     static_cast<int>(data->indices[i + 2]));
          }
          tm = std::move(copy);
        }
        r.shape = std::make_unique<btBvhTriangleMeshShape>(tm.get(), true, true);
        // The shape refers to the mesh interface without owning it, so the record keeps it alive.
        r.mesh = std::move(tm);
      }
    } else {
      log::Error("physics: MeshCollider on \"" + c->game_object()->Path() +
                 "\" has no triangles; it collides as a small box");
    }
    // An unusable mesh still yields a shape, because the compound or the own object needs one. Its
    // tiny volume gives it next to no say in the centre of mass.
    if (!r.shape) {
      r.shape = std::make_unique<btBoxShape>(btVector3(0.01f, 0.01f, 0.01f));
      r.volume = 1e-6f;
    }
  }
  if (r.shape) r.shape->setUserPointer(c);
  r.shape_dirty = false;
}

void WorldImpl::DestroyOwnObject(ColliderRecord& r) {
  // Solid members of a body live in its compound and have no object of their own, so for them this
  // does nothing.
  if (!r.object) return;
  // Query-only objects were put in the list and not in the Bullet world, so only the list has to
  // let go of them.
  if (r.query_only) {
    std::erase(query_only, &r);
    r.query_only = false;
    r.object.reset();
    return;
  }
  // Counts changes to the objects that belong to no body. The owner is read here, so callers that
  // change it must mind the order.
  if (!r.owner) ++static_version;
  world.removeCollisionObject(r.object.get());
  r.object.reset();
}

// Needs the owner and the shape to be set already: the owner decides between static and kinematic,
// and whether a query-only collider stays out of the world.
void WorldImpl::CreateOwnObject(ColliderRecord& r) {
  Collider* c = r.collider;
  r.object = std::make_unique<btCollisionObject>();
  r.tag.collider = c;
  r.tag.body = r.owner;
  r.tag.trigger = c->is_trigger;
  r.object->setUserPointer(&r.tag);
  r.object->setCollisionShape(r.shape.get());
  // A new shape or object: the triangles are gathered again on first use.
  r.grid.reset();
  if (!r.owner && !c->is_trigger && r.shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
    r.grid = std::make_unique<MeshGrid>();
  r.tag.grid = r.grid.get();
  Vec3 p;
  Quat q;
  ColliderPose(*c, p, q);
  r.object->setWorldTransform(ToBt(p, q));
  r.object->setFriction(c->friction);
  r.object->setRestitution(c->bounciness);
  int flags = 0;
  if (c->is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (r.owner) {
    // A body's trigger moves with it: kinematic, always awake.
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    r.object->setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    // Bullet leaves sleeping objects out of its per-step box update, which is why
    // SyncFromTransforms updates the box itself when a static collider moves.
    r.object->setActivationState(ISLAND_SLEEPING);
  }
  r.object->setCollisionFlags(flags);
  // Matrix and layer are noted as of now, so the next SyncFromTransforms sees no change.
  r.last_world = c->transform()->local_to_world();
  r.layer = c->game_object()->layer() & 31;
  // Outside the world it forms no pairs and costs nothing per step; PoseQueryOnly brings its pose
  // up to date.
  if (c->query_only && !r.owner) {
    r.query_only = true;
    query_only.push_back(&r);
    return;
  }
  if (!r.owner) ++static_version;
  world.addCollisionObject(r.object.get(), static_cast<int>(1u << r.layer),
                           static_cast<int>(MaskOf(r.layer)));
}

// Brings the Bullet side in line with the hierarchy in three passes. Colliders and wheels find
// their bodies first, marking each body that gains or loses one, and only then are bodies rebuilt,
// so several changes to one body cost a single rebuild.
void WorldImpl::Flush() {
  if (!dirty) return;
  dirty = false;
  for (auto& rp : colliders) {
    ColliderRecord& r = *rp;
    BodyRecord* b = r.collider->query_only ? nullptr : FindBody(r.collider->game_object());
    bool want_member = b && !r.collider->is_trigger;
    // A body's trigger has an owner without being in its members, so the owner alone does not
    // tell.
    bool is_member = r.owner && std::find(r.owner->members.begin(), r.owner->members.end(), &r) !=
                                    r.owner->members.end();
    if (r.shape_dirty || r.owner != b || is_member != want_member) {
      if (is_member) {
        // The shape must leave the old compound before BuildShape frees it.
        if (r.owner->compound) r.owner->compound->removeChildShape(r.shape.get());
        std::erase(r.owner->members, &r);
        r.owner->shape_dirty = true;
      }
      // Runs while the old owner is still set, since DestroyOwnObject uses it to tell a static
      // object from a body's trigger.
      DestroyOwnObject(r);
      r.owner = b;
      BuildShape(r);
      if (want_member) {
        b->members.push_back(&r);
        b->shape_dirty = true;
      } else {
        CreateOwnObject(r);
      }
    }
  }
  for (auto& w : wheels) {
    BodyRecord* b = FindBody(w->wheel->game_object());
    if (b == w->owner) continue;
    if (w->owner) std::erase(w->owner->wheels, w.get()), w->owner->sprung_dirty = true;
    w->owner = b;
    if (b) b->wheels.push_back(w.get()), b->sprung_dirty = true;
  }
  for (auto& b : bodies) {
    if (b->shape_dirty || !b->body) {
      // Members in enable order, so compound child indices are stable.
      std::sort(b->members.begin(), b->members.end(), [](ColliderRecord* x, ColliderRecord* y) {
        return x->collider->id() < y->collider->id();
      });
      std::sort(b->wheels.begin(), b->wheels.end(), [](WheelRecord* x, WheelRecord* y) {
        return x->wheel->id_ < y->wheel->id_;
      });
      RebuildBody(*b);
    }
  }
}

// Works out centre of mass, inertia and compound from the members, then takes the Bullet body out
// of the world and adds it again under the new properties. The btRigidBody object itself is kept,
// along with its velocity and pose history.
void WorldImpl::RebuildBody(BodyRecord& b) {
  Rigidbody* rb = b.rb;
  const Transform& t = *rb->transform();
  Vec3 obj_pos = t.position();
  Quat obj_rot = t.rotation();
  // A living body is rebuilt where the simulation left it, since the transform may show an
  // interpolated pose. If game code moved the object, written_pos still differs and
  // SyncFromTransforms teleports the body.
  if (b.body && b.has_pose) obj_pos = b.cur_pos, obj_rot = b.cur_rot;
  Quat inv = glm::inverse(obj_rot);

  // Child poses relative to the body's object; centre of mass by volume.
  struct Child {
    Vec3 pos;
    Quat rot;
    float volume;
  };
  std::vector<Child> kids;
  kids.reserve(b.members.size());
  float total_volume = 0;
  Vec3 centroid(0);
  for (ColliderRecord* m : b.members) {
    Vec3 p;
    Quat q;
    ColliderPose(*m->collider, p, q);
    Child k{inv * (p - obj_pos), inv * q, std::max(m->volume, 1e-6f)};
    total_volume += k.volume;
    centroid += k.pos * k.volume;
    kids.push_back(k);
  }
  // Volumes act as weights: volume 1 at x = 0 and volume 2 at x = 3 put the centre at x = 2.
  if (total_volume > 0) centroid /= total_volume;
  // A centre set by the user wins over the computed one. The result is written back without
  // touching com_set_, so a computed centre is computed afresh at the next rebuild.
  b.com = rb->com_set_ ? rb->com_ : centroid;
  rb->com_ = b.com;

  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(kids.size()));
  float mass = rb->mass > 0 && std::isfinite(rb->mass) ? rb->mass : 1.0f;
  btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (size_t i = 0; i < kids.size(); ++i) {
    btTransform ct(ToBt(kids[i].rot), ToBt(kids[i].pos - b.com));
    // Bullet takes a body's origin as its centre of mass, so children are placed relative to that
    // point.
    compound->addChildShape(ct, b.members[i]->shape.get());
    float mi = mass * kids[i].volume / total_volume;
    btVector3 li;
    b.members[i]->shape->calculateLocalInertia(mi, li);
    btMatrix3x3 r = ct.getBasis();
    btMatrix3x3 local(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
    // Turns the child's inertia from its own axes into the body's.
    btMatrix3x3 rotated = r * local * r.transpose();
    btVector3 d = ct.getOrigin();
    btScalar dd = d.dot(d);
    // Parallel-axis term for a child away from the centre of mass: 1 kg at 2 m along x adds
    // nothing about x and 4 kg·m² about y and z.
    btMatrix3x3 shift(dd - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                      -d.y() * d.x(), dd - d.y() * d.y(), -d.y() * d.z(),
                      -d.z() * d.x(), -d.z() * d.y(), dd - d.z() * d.z());
    for (int row = 0; row < 3; ++row) inertia[row] += rotated[row] + shift[row] * mi;
  }
  // Bullet stores inertia as a diagonal in the body's axes, so the products of inertia are
  // dropped.
  btVector3 diag(inertia[0][0], inertia[1][1], inertia[2][2]);
  if (kids.empty()) diag = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5 m ball
  // The floor keeps the inverse inertia finite for very small shapes.
  for (int i = 0; i < 3; ++i) diag[i] = std::max(diag[i], 1e-4f * mass);

  btTransform pose = ToBt(obj_pos + obj_rot * b.com, obj_rot);
  btVector3 lin(0, 0, 0), ang(0, 0, 0);
  bool had_body = static_cast<bool>(b.body);
  if (had_body) {
    lin = b.body->getLinearVelocity();
    ang = b.body->getAngularVelocity();
    world.removeRigidBody(b.body.get());
  } else {
    lin = ToBt(rb->initial_velocity);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), diag);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b.tag);
  }
  // The body gets the new compound before the next line frees the old one.
  b.body->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  bool kinematic = rb->is_kinematic;
  int flags = b.body->getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) {
    // Zero mass makes Bullet treat the body as immovable by contacts; its motion comes from
    // SyncFromTransforms.
    b.body->setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setActivationState(DISABLE_DEACTIVATION);
    lin = ang = btVector3(0, 0, 0);
  } else {
    b.body->setMassProps(mass, diag);
    // Only the forced call leaves DISABLE_DEACTIVATION; setActivationState ignores the request.
    // Without it a body that was once kinematic would stay awake for good.
    if (b.body->getActivationState() == DISABLE_DEACTIVATION) b.body->forceActivationState(ACTIVE_TAG);
  }
  b.body->setCollisionFlags(flags);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.body->setDamping(DampingFor(rb->drag), DampingFor(rb->angular_drag));
  b.body->setSleepingThresholds(0.05f, 0.05f);
  if (!b.members.empty()) {
    // The compound is one Bullet object with one friction and bounciness, so the member with the
    // lowest id supplies them for the whole body.
    b.body->setFriction(b.members[0]->collider->friction);
    b.body->setRestitution(b.members[0]->collider->bounciness);
  }
  b.layer = rb->game_object()->layer() & 31;
  world.addRigidBody(b.body.get(), static_cast<int>(1u << b.layer),
                     static_cast<int>(MaskOf(b.layer)));
  // addRigidBody sets the world gravity; honour use_gravity after it.
  if (!rb->use_gravity) {
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setGravity(btVector3(0, 0, 0));
  } else {
    b.body->setFlags(b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b.body->setGravity(world.getGravity());
  }
  b.body->setLinearVelocity(lin);
  b.body->setAngularVelocity(ang);
  // The world-space inverse inertia depends on both the new mass properties and the orientation,
  // so it is refreshed before anything applies an impulse.
  b.body->updateInertiaTensor();
  b.body->activate(true);
  // Only the first build sets the pose history; a rebuild must not break a running interpolation.
  if (!b.has_pose) {
    b.prev_pos = b.cur_pos = b.written_pos = obj_pos;
    b.prev_rot = b.cur_rot = b.written_rot = obj_rot;
    b.has_pose = true;
  }
  b.shape_dirty = false;
  // Wheel positions are measured from the centre of mass, which may have moved, so their shares of
  // the mass are worked out again.
  b.sprung_dirty = true;
}

// ---- Per step ------------------------------------------------------------------------------

void WorldImpl::SyncFromTransforms(float dt) {
  (void)dt;
  for (auto& rp : colliders) {
    ColliderRecord& r = *rp;
    if (!r.object || r.query_only) continue;
    GameObject* go = r.collider->game_object();
    int layer = go->layer() & 31;
    const Mat4& m = r.collider->transform()->local_to_world();
    if (m != r.last_world) {
      r.last_world = m;
      Vec3 s = glm::abs(r.collider->transform()->lossy_scale());
      // Scale is baked into the shape, so a change of scale needs a new shape and object, while a
      // move needs only a new pose.
      if (glm::length(s - r.scale) > 1e-5f) {
        DestroyOwnObject(r);
        BuildShape(r);
        CreateOwnObject(r);
        continue;
      }
      Vec3 p;
      Quat q;
      ColliderPose(*r.collider, p, q);
      r.object->setWorldTransform(ToBt(p, q));
      r.object->setInterpolationWorldTransform(r.object->getWorldTransform());
      // A body's trigger is kept awake, so Bullet updates its box in the step; a static one needs
      // it done here.
      if (!r.owner) {
        world.updateSingleAabb(r.object.get());
        if (!r.tag.trigger) ++static_version;  // triggers are never ground
      }
    }
    if (layer != r.layer) {
      r.layer = layer;
      if (!r.owner && !r.tag.trigger) ++static_version;
      r.object->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(1u << layer);
      r.object->getBroadphaseHandle()->m_collisionFilterMask = static_cast<int>(MaskOf(layer));
      RefreshProxy(r.object.get());
    }
  }
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    if (!b.body) continue;
    const Transform& t = *b.rb->transform();
    int layer = b.rb->game_object()->layer() & 31;
    if (layer != b.layer) {
      b.layer = layer;
      b.body->getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(1u << layer);
      b.body->getBroadphaseHandle()->m_collisionFilterMask = static_cast<int>(MaskOf(layer));
      RefreshProxy(b.body.get());
    }
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (b.rb->is_kinematic) {
      // Bullet derives the kinematic velocity from the previous pose.
      b.body->setWorldTransform(ToBt(p + q * b.com, q));
      b.prev_pos = b.cur_pos, b.prev_rot = b.cur_rot;
      b.cur_pos = b.written_pos = p;
      b.cur_rot = b.written_rot = q;
    } else if (!Near(p, b.written_pos) || !Near(q, b.written_rot)) {
      btTransform pose = ToBt(p + q * b.com, q);
      b.body->setWorldTransform(pose);
      b.body->setInterpolationWorldTransform(pose);
      b.body->activate(true);
      // Previous and current pose are made equal, so ApplyInterpolation does not sweep the object
      // across the jump.
      b.prev_pos = b.cur_pos = b.written_pos = p;
      b.prev_rot = b.cur_rot = b.written_rot = q;
    }
  }
}

void WorldImpl::PoseQueryOnly(ColliderRecord& r) {
  const Mat4& m = r.collider->transform()->local_to_world();
  if (m == r.last_world) return;
  r.last_world = m;
  Vec3 s = glm::abs(r.collider->transform()->lossy_scale());
  if (glm::length(s - r.scale) > 1e-5f) {
    BuildShape(r);
    // BuildShape has just freed the shape the object pointed to.
    r.object->setCollisionShape(r.shape.get());
  }
  Vec3 p;
  Quat q;
  ColliderPose(*r.collider, p, q);
  r.object->setWorldTransform(ToBt(p, q));
}

// The sums stay on the record until ClearForces, so a second call before that adds them again.
void WorldImpl::ApplyForces() {
  for (auto& b : bodies) {
    if (!b->body || b->rb->is_kinematic) continue;
    if (!b->force.isZero()) b->body->applyCentralForce(b->force);
    if (!b->torque.isZero()) b->body->applyTorque(b->torque);
  }
}

void WorldImpl::ClearForces() {
  for (auto& b : bodies) b->force.setZero(), b->torque.setZero();
}

void WorldImpl::WriteTransforms() {
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    if (!b.body || b.rb->is_kinematic) continue;
    const btTransform& w = b.body->getWorldTransform();
    Quat q = FromBt(w.getRotation());
    // Undoes the centre-of-mass offset: unrotated, with the centre 1 m above the object's origin,
    // a body at y = 3 puts the object at y = 2.
    Vec3 p = FromBt(w.getOrigin()) - q * b.com;
    b.prev_pos = b.cur_pos, b.prev_rot = b.cur_rot;
    b.cur_pos = p, b.cur_rot = q;
    // A sleeping body whose pose still matches is left alone, which spares its transform a
    // needless write.
    if (!Near(p, b.written_pos) || !Near(q, b.written_rot) ||
        b.body->getActivationState() != ISLAND_SLEEPING) {
      b.rb->transform()->SetPositionAndRotation(p, q);
      // Read back from the transform instead of copied from p and q, so later comparisons use
      // exactly what it reports.
      b.written_pos = b.rb->transform()->position();
      b.written_rot = b.rb->transform()->rotation();
    }
  }
}

// Shows a pose between the last two steps: alpha 0 gives the previous one, 1 the current one. Only
// the transform changes; the Bullet body and cur_pos keep the simulated pose for RestorePoses to
// put back.
void WorldImpl::ApplyInterpolation(float alpha) {
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    if (!b.body || !b.rb->interpolate || b.rb->is_kinematic || !b.has_pose) continue;
    Vec3 p = glm::mix(b.prev_pos, b.cur_pos, alpha);
    Quat q = glm::slerp(b.prev_rot, b.cur_rot, alpha);
    Transform& t = *b.rb->transform();
    t.SetPositionAndRotation(p, q);
    b.written_pos = t.position();
    b.written_rot = t.rotation();
    b.interpolated = true;
  }
}

void WorldImpl::RestorePoses() {
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    if (!b.interpolated) continue;
    b.interpolated = false;
    Transform& t = *b.rb->transform();
    // Game code that moved the object meanwhile wins: the step teleports the body there.
    if (!Near(t.position(), b.written_pos) || !Near(t.rotation(), b.written_rot)) continue;
    // Puts the simulated pose back in place of the blended one, and the lines below record it as
    // this code's own write.
    t.SetPositionAndRotation(b.cur_pos, b.cur_rot);
    b.written_pos = t.position();
    b.written_rot = t.rotation();
  }
}

Collider* WorldImpl::ColliderOf(const btCollisionObject* o, int child) const {
  auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
  if (!tag) return nullptr;
  if (tag->collider) return tag->collider;
  if (!tag->body || tag->body->members.empty()) return nullptr;
  // RebuildBody adds children in the order of members, so Bullet's child index is also the index
  // here.
  if (child >= 0 && child < static_cast<int>(tag->body->members.size()))
    return tag->body->members[child]->collider;
  // Without a usable child index, such as −1, the first member answers for the whole body.
  return tag->body->members[0]->collider;
}

}  // namespace engine::physics
