// Rigidbody: makes its object a body simulated by the PhysicsWorld.
//
// The colliders on the object and on its children (down to the next Rigidbody) form the body's
// shape. Mass is spread over them by volume; the centre of mass is their volume-weighted centre
// unless set with set_center_of_mass (object-local, metres). The body moves the object: after
// every fixed step its pose is written to the transform.
//
// What game code reading transform().position() sees:
//   - in FixedUpdate and in contact callbacks: the true pose after the latest step;
//   - in Update, LateUpdate and rendering: the true pose when `interpolate` is off; with it on,
//     the pose blended between the last two steps by the fraction of a step the frame clock is
//     past the latest one (so up to one step behind, but smooth at any frame rate);
//   - position() / rotation() of this component always return the true pose.
// Writing the transform of a body's object teleports the body at the next step (velocities
// kept); set_position / set_rotation do it at once.
//
// Kinematic bodies follow their transform (set by game code) and push dynamic ones; they are
// not moved by forces. A body sleeps after a while at rest; forces, velocity writes and wheel
// inputs wake it.
// Main thread only.
#pragma once

#include "engine/core/registry.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsWorld;
struct BodyRecord;

class Rigidbody : public Component {
  ENGINE_COMPONENT(Rigidbody)
 public:
  ~Rigidbody() override;

  // Settings (read at enable; use the setters on a live body).
  float mass = 1.0f;            // kg, > 0
  float drag = 0.0f;            // linear: v /= 1 + drag·dt each step
  float angular_drag = 0.05f;   // angular, same law
  bool use_gravity = true;
  bool is_kinematic = false;
  bool interpolate = false;     // see the banner
  Vec3 initial_velocity{0};

  void set_mass(float m);
  void set_drag(float d);
  void set_angular_drag(float d);
  void set_use_gravity(bool g);
  void set_is_kinematic(bool k);

  // Centre of mass in the object's local frame.
  Vec3 center_of_mass() const;
  void set_center_of_mass(const Vec3& local);
  // Back to the automatic centre of mass.
  void ResetCenterOfMass();
  // World position of the centre of mass.
  Vec3 world_center_of_mass() const;

  Vec3 velocity() const;  // m/s, world
  void set_velocity(const Vec3& v);
  Vec3 angular_velocity() const;  // rad/s, world
  void set_angular_velocity(const Vec3& w);
  // Velocity of a world point moving with the body.
  Vec3 GetPointVelocity(const Vec3& world_point) const;

  // True pose of the object (see the banner).
  Vec3 position() const;
  Quat rotation() const;
  void set_position(const Vec3& p);
  void set_rotation(const Quat& q);

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::kForce);
  void AddRelativeForce(const Vec3& local_force, ForceMode mode = ForceMode::kForce);
  void AddForceAtPosition(const Vec3& force, const Vec3& world_point,
                          ForceMode mode = ForceMode::kForce);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::kForce);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct WorldImpl;
  // Flushes pending structure changes so the Bullet body exists; null without a world.
  BodyRecord* Live() const;
  // A setting changed: the body is rebuilt at the world's next flush.
  void MarkRebuild();

  PhysicsWorld* world_ = nullptr;
  BodyRecord* record_ = nullptr;
  bool com_set_ = false;
  Vec3 com_{0};
  uint64_t id_ = 0;
};

}  // namespace engine::physics
