// Colliders: the shapes of the physics world.
//
// A collider joins the Rigidbody on its own object or on the nearest parent that has one; all
// colliders of one body form its compound shape, placed where their objects sit relative to the
// body's object. A collider with no Rigidbody above it is static: moving its object (or a parent)
// moves the collider at the next fixed step. Scale is baked into the shape; a scale change of a
// static collider rebuilds it, one under a body takes effect on Refresh().
//
// A trigger (is_trigger) never pushes anything back; it reports overlaps to TriggerHandler
// components (see below) on both sides, and only when at least one side has a Rigidbody.
// Triggers keep their own collision object, which follows their transform every step.
//
// A query-only collider (query_only) is found by the world's queries (Raycast, SphereCast,
// OverlapBounds) and by nothing else: it is never simulated, never touches or pushes
// anything, belongs to no body whatever lies above it, and costs nothing to move, since a
// query reads its pose from the transform when it gets there. For floors and obstacles that
// game code moves every frame.
//
// Settings changed on a live collider take effect after Refresh() (the setters call it).
// The collider's object layer picks its row of the collision matrix (PhysicsWorld).
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/registry.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsWorld;
class Rigidbody;
struct ColliderRecord;

// Mixed into a component to receive trigger overlaps of colliders on its object (or, for a
// Rigidbody's object, of its body's triggers). Called after the fixed step, in a stable order.
class TriggerHandler {
 public:
  virtual ~TriggerHandler() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}  // first step the two overlap
  virtual void OnTriggerStay(Collider& /*other*/) {}   // every step they overlap, Enter included
  virtual void OnTriggerExit(Collider& /*other*/) {}   // first step they no longer do
};

class Collider : public Component {
 public:
  ~Collider() override;

  Vec3 center{0, 0, 0};     // offset of the shape in the object's local frame (scaled)
  bool is_trigger = false;
  bool query_only = false;   // see the banner
  float friction = 0.6f;     // Coulomb coefficient for solid contacts
  float bounciness = 0.0f;   // restitution 0..1

  // The body this collider belongs to (nearest Rigidbody at or above it); null when static.
  Rigidbody* attached_rigidbody() const;
  void set_center(const Vec3& c) { center = c; Refresh(); }
  void set_is_trigger(bool t) { is_trigger = t; Refresh(); }
  void set_query_only(bool q) { query_only = q; Refresh(); }
  // Rebuilds the shape from the current settings at the next step.
  void Refresh();
  // Stable id in the order colliders were enabled; used to order contact reports.
  uint64_t id() const { return id_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;

 private:
  friend class PhysicsWorld;
  friend struct WorldImpl;
  PhysicsWorld* world_ = nullptr;
  ColliderRecord* record_ = nullptr;
  uint64_t id_ = 0;
};

class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  Vec3 size{1, 1, 1};  // full extents in the object's local frame
  void set_size(const Vec3& s) { size = s; Refresh(); }
};

class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
  void set_radius(float r) { radius = r; Refresh(); }
};

// Axis: 0 = X, 1 = Y, 2 = Z. Height is the full length, caps included (≥ 2·radius).
class CapsuleCollider : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
};

}  // namespace engine::physics
