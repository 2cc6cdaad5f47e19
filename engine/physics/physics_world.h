// PhysicsWorld: the engine system that runs Bullet for one Engine.
//
// Add it with engine.AddSystem(&world) before scenes load (it must outlive the engine's frames,
// or be removed first); components find it with PhysicsWorld::Of(engine). Gravity is -9.81 on Y.
//
// Each fixed step (FixedStep, after every component's FixedUpdate):
//   1. pending structure changes are applied (bodies, compound shapes, static colliders);
//   2. static colliders and triggers follow their transforms; kinematic bodies follow theirs;
//      a dynamic body whose transform was written by game code is teleported there;
//   3. Bullet steps `substeps` times (wheel colliders run before each sub-step);
//   4. dynamic bodies' poses are written to their transforms;
//   5. contacts are gathered and delivered, after the step, ordered by collider ids: each
//      touching pair calls OnCollisionStay on every enabled component of both colliders'
//      objects (and of their bodies' objects, when those differ); trigger overlaps call
//      TriggerHandler hooks the same way.
// Interpolated bodies get their blended pose once the frame's last step has run (see
// rigidbody.h), and their true pose back at the next BeginFrame.
//
// Layers: the 32 names of engine/core/layers.h, with a symmetric collision matrix, all pairs
// colliding by default; the game declares its layer names. Queries take a mask of layer bits
// (layers::Mask) and ignore triggers; they find query-only colliders (collider.h) where their
// transforms are at the time of the query. Queries and matrix changes must not be made while
// Bullet steps (they are fine from FixedUpdate, Update and contact callbacks).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class Collider;
class Rigidbody;
class WheelCollider;
struct WorldImpl;

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world added to `engine`; null when none.
  static PhysicsWorld* Of(const Engine& engine) { return engine.GetSystem<PhysicsWorld>(); }

  Vec3 gravity() const;
  void set_gravity(const Vec3& g);
  // Bullet sub-steps per fixed step (1..8, default 1); wheels run once per sub-step.
  int substeps() const { return substeps_; }
  void set_substeps(int n);
  // How many trucks' tyre solves may wait to run side by side (1: each at once; default and
  // most 16). Results are the same whatever it is; only the speed changes.
  int tyre_batch() const;
  void set_tyre_batch(int n);

  // Collision matrix (symmetric). Layers are 0..31; out-of-range indices are ignored.
  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;
  // By name; false (with an error line) when a name is not a defined layer.
  bool SetLayerCollision(std::string_view a, std::string_view b, bool collide);
  // Layers that `layer` collides with, as a mask.
  uint32_t CollisionMask(int layer) const;

  // Nearest hit along a ray (dir need not be unit) within max_distance; false when none.
  bool Raycast(const Vec3& origin, const Vec3& direction, float max_distance, uint32_t layer_mask,
               RaycastHit& hit);
  // What a cast can hit: every collider, or only those without a rigid body (the road,
  // terrain, walls), which is cheaper.
  enum class CastTargets { kAll, kStaticOnly };
  // Nearest hit of a sphere swept along dir; a sphere that starts inside a collider reports
  // that collider at distance 0.
  bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float max_distance,
                  uint32_t layer_mask, RaycastHit& hit, CastTargets targets = CastTargets::kAll);

  // Every collider (triggers aside) on a layer of `layer_mask` whose world bounding box
  // overlaps the box [min, max], into `out` (cleared first; its capacity is kept). A body's
  // colliders come as one box, the body's.
  void OverlapBounds(const Vec3& min, const Vec3& max, uint32_t layer_mask,
                     std::vector<ColliderBounds>& out);

  // Number of fixed steps run so far.
  int64_t step_count() const { return step_count_; }
  // Applies pending structure changes now (normally done at the next step or query).
  void Flush();

  // EngineSystem.
  void BeginFrame(Engine& engine) override;
  void FixedStep(Engine& engine, float dt) override;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class WheelCollider;
  friend struct WorldImpl;

  std::unique_ptr<WorldImpl> impl_;
  int substeps_ = 1;
  int64_t step_count_ = 0;
  // Mirror of the engine's fixed-step accumulator, for the interpolation fraction.
  double accumulator_ = 0;
  int steps_expected_ = 0;
  int steps_this_frame_ = 0;
  float alpha_ = 0;
};

}  // namespace engine::physics
