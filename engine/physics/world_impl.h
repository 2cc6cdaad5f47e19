// Engine-internal: the Bullet side of the physics world. Included only by engine/physics
// sources; game code never sees it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/tyre_solve.h"
#include "engine/physics/wheel_ground.h"

namespace engine::physics {

class Collider;
class PhysicsWorld;
class Rigidbody;
class WheelCollider;
struct BodyRecord;

// Logs, once per process, that a physics component was enabled without a PhysicsWorld.
void WarnNoWorld(std::string_view what);

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// What a Bullet collision object stands for; stored as its user pointer.
struct ObjectTag {
  Collider* collider = nullptr;  // null for a body's own object (use child index)
  BodyRecord* body = nullptr;    // the body it belongs to (triggers too); null when static
  bool trigger = false;
  MeshGrid* grid = nullptr;      // a static triangle mesh's triangles; see StaticMeshGrid
};

struct ColliderRecord {
  Collider* collider = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btStridingMeshInterface> mesh;  // backing data of a triangle-mesh shape
  std::shared_ptr<const void> mesh_keepalive;
  bool shape_dirty = true;
  float volume = 0;
  Vec3 scale{1};
  BodyRecord* owner = nullptr;  // compound member or trigger of this body
  // Own collision object: static colliders and triggers.
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<MeshGrid> grid;  // static triangle meshes only, built on first use
  ObjectTag tag;
  Mat4 last_world{0.0f};
  int layer = -1;
  bool query_only = false;  // its object stays out of the Bullet world (see Collider)
};

struct WheelRecord;

struct BodyRecord {
  Rigidbody* rb = nullptr;
  uint64_t order = 0;  // rises with the enable order, as `bodies` holds them
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRecord*> members;  // compound children, in order
  std::vector<WheelRecord*> wheels;
  ObjectTag tag;
  bool shape_dirty = true;
  bool sprung_dirty = true;
  Vec3 com{0};  // object-local centre of mass in use
  int layer = -1;
  // Poses of the object after the last two steps, and what was last written to the transform.
  Vec3 prev_pos{0}, cur_pos{0}, written_pos{0};
  Quat prev_rot{1, 0, 0, 0}, cur_rot{1, 0, 0, 0}, written_rot{1, 0, 0, 0};
  bool interpolated = false;  // the transform holds a blended pose
  bool has_pose = false;
  // Forces and torques added during this fixed step, applied in every sub-step.
  btVector3 force{0, 0, 0}, torque{0, 0, 0};
};

struct WheelRecord {
  WheelCollider* wheel = nullptr;
  BodyRecord* owner = nullptr;
  // Frame relative to the body's centre of mass, refreshed each fixed step.
  btVector3 attach_local{0, 0, 0};
  float sprung_mass = 0;
  // Inputs sanitised for this step.
  float motor = 0, brake = 0, steer = 0;
  // The steering angle the cosine and sine below belong to; NaN before the first step.
  float turned_steer = NAN, steer_cos = 1, steer_sin = 0;
  // Settings sanitised and the steered frame in the body's axes, once per step: the sub-steps
  // only turn them by the body's current rotation.
  float radius = 0.5f, travel = 0.3f, inertia = 1, target = 0, force_offset = 0;
  float peak_fwd = 0, peak_side = 0;
  // A sideways slip ratio (lateral over forward speed) below which the slip angle is surely
  // within the sideways curve's extremum, worked out for extremum slip `side_extremum`.
  float side_extremum = NAN, side_peak_ratio = -1;
  btVector3 up_local{0, 1, 0}, right_local{1, 0, 0}, heading_local{0, 0, 1};
  // State.
  float omega = 0, spin_angle = 0;
  float compression = 0;  // m
  bool grounded = false, locked = false;
  WheelHit hit;
  const btCollisionObject* ground = nullptr;
  int ground_child = -1;
  // Per-sub-step solver scratch.
  btVector3 top;  // the attach point in the world
  btVector3 point, normal, fwd, side, rel;
  float load = 0, max_fwd = 0, max_side = 0, acc_fwd = 0, acc_side = 0, brake_budget = 0;
  float w_fwd = 0, w_side = 0;
  float w_roll = 0;  // w_fwd with the wheel's own spin: w_fwd + r²/I
  btRigidBody* ground_body = nullptr;
  bool sticky = false;
  WheelGroundCache ground_cache;  // what the ground sweeps test during this step
};

}  // namespace engine::physics

namespace engine::physics {

// Bullet's discrete world, less a pass that only continuous collision needs: before solving,
// Bullet predicts every body's motion to compare it with the body's CCD threshold. No body here
// sets one, and without one the pass only resets the bodies' hit fractions, so that is all it
// does until some body sets a threshold.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar dt) override;
};

// Bullet objects and the records of every live physics component of one world.
struct WorldImpl : public btOverlapFilterCallback {
  explicit WorldImpl(PhysicsWorld* owner);
  ~WorldImpl() override;

  // Broadphase filter: the layer matrix, never static against static.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

  // Registration (components' OnEnable / OnDisable).
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddWheel(WheelCollider* w);
  void RemoveWheel(WheelCollider* w);

  void Flush();
  BodyRecord* FindBody(GameObject* object) const;
  void BuildShape(ColliderRecord& c);
  void RebuildBody(BodyRecord& b);
  void CreateOwnObject(ColliderRecord& c);
  void DestroyOwnObject(ColliderRecord& c);
  void RefreshProxy(btCollisionObject* o);
  void ComputeSprungMasses(BodyRecord& b);
  // Brings a query-only collider's object to its transform (and its shape to its scale).
  void PoseQueryOnly(ColliderRecord& r);

  void SyncFromTransforms(float dt);
  void PrepareWheels();
  void WriteTransforms();
  void ApplyForces();
  void ClearForces();
  void DeliverContacts();
  void ApplyInterpolation(float alpha);
  void RestorePoses();
  static void PreTick(btDynamicsWorld* world, btScalar dt);
  // Bullet's narrowphase, except for a body against a static triangle mesh none of whose
  // triangles comes near the body's box while the pair holds no contact: nothing to find there.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info);

  // Bullet's contact and pair-algorithm pools, sized to a race (a five-truck race holds about a
  // dozen manifolds at once, twenty trucks a few dozen); Bullet takes any beyond them from the
  // heap. Its defaults of 4096 each reserve over 4 MB up front.
  static btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }

  // Collider that a manifold point touches on object `o` (child index for compounds).
  Collider* ColliderOf(const btCollisionObject* o, int child_index) const;
  uint32_t MaskOf(int layer) const { return matrix[layer & 31]; }

  PhysicsWorld* owner;
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  StepWorld world{&dispatcher, &broadphase, &solver, &config};
  std::array<uint32_t, 32> matrix;

  std::vector<std::unique_ptr<BodyRecord>> bodies;  // in enable order
  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  std::vector<std::unique_ptr<WheelRecord>> wheels;
  std::vector<ColliderRecord*> query_only;  // records whose object is query-only
  bool dirty = false;
  uint64_t next_id = 1;
  // Bumped whenever a static collider appears, goes, moves or changes layer: wheel ground
  // caches gathered before are stale.
  uint64_t static_version = 1;

  NearBodies near_bodies;  // the wheels' scratch: one truck's neighbours in a sub-step
  int tyre_batch = kSideBySide;  // PhysicsWorld::set_tyre_batch

  // Contact scratch, reused every step.
  struct Entry {
    Collider* a;
    Collider* b;
    const btManifoldPoint* p;
    bool flipped;
    int order;
  };
  struct TriggerPair {
    Collider* a;
    Collider* b;
    bool operator==(const TriggerPair&) const = default;
  };
  struct PairInfo {
    Collider* a;
    Collider* b;
    size_t begin, end;
    Vec3 impulse;
  };
  std::vector<Entry> entries;
  std::vector<PairInfo> pairs;
  std::vector<TriggerPair> triggers_now, triggers_before;
  std::vector<ContactPoint> points_a, points_b;
  std::vector<TriggerPair> triggers, prev_triggers;
};

}  // namespace engine::physics
