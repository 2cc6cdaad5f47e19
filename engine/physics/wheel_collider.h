// WheelCollider: a suspended, driven wheel of a Rigidbody (found on the nearest parent, or the
// object itself), for vehicles.
//
// Geometry: the object's position plus `center` (object-local) is the wheel centre at full
// compression; the suspension extends `suspension_distance` along the object's -up. The wheel
// rolls about the object's right axis and steers about its up axis.
//
// Each fixed step, game code writes steer_angle, motor_torque and brake_torque (in FixedUpdate,
// before the physics step); the world then, per Bullet sub-step: sweeps a sphere of `radius` down
// the suspension travel (ignoring its own body and layers the body does not collide with),
// applies a preloaded spring-damper along the ground normal with a hard bump stop, integrates the
// wheel spin from motor and brake, and solves the tyre's forward and sideways friction against
// the friction curves (peak grip is held up to the extremum slip; sliding falls to the
// asymptote). A brake torque of any size (even the largest float, or +inf) locks the wheel; NaN or
// negative inputs count as 0.
//
// Reads reflect the latest step: GetWorldPose (suspension travel, steer and spin), GetGroundHit
// (false and an all-zero hit in the air), is_grounded, rpm, and the slips fed to the curves.
// Below about 1 m/s the tyre holds by its peak grip and reports zero slips.
// Main thread only.
#pragma once

#include "engine/core/registry.h"
#include "engine/physics/physics_types.h"

namespace engine::physics {

class PhysicsWorld;
class Rigidbody;
struct WheelRecord;

class WheelCollider : public Component {
  ENGINE_COMPONENT(WheelCollider)
 public:
  ~WheelCollider() override;

  // Settings.
  Vec3 center{0, 0, 0};
  float radius = 0.5f;               // m
  float mass = 20.0f;                // wheel mass (kg); inertia = mass·radius²/2
  float suspension_distance = 0.3f;  // m of travel
  float spring = 35000.0f;           // N/m
  float damper = 4500.0f;            // N·s/m
  float target_position = 0.5f;      // 0 = fully extended .. 1 = fully compressed, at rest
  float force_app_point_distance = 0.0f;  // m above the contact point where forces act
  WheelFrictionCurve forward_friction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sideways_friction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

  // Inputs, written every step by game code.
  float steer_angle = 0;   // degrees about the wheel's up; + turns towards the right
  float motor_torque = 0;  // N·m on the axle, + drives forwards
  float brake_torque = 0;  // N·m, >= 0

  // State after the latest step.
  bool is_grounded() const;
  float rpm() const;                // + rolling forwards
  float angular_velocity() const;   // rad/s
  float compression() const;        // 0 = fully extended .. 1 = fully compressed
  float sprung_mass() const;        // kg of the body carried by this wheel
  // Wheel centre and orientation (body · steer · spin).
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  // Ground contact; false (and `hit` all zeros) in the air.
  bool GetGroundHit(WheelHit& hit) const;
  // The body this wheel drives; null when it has none.
  Rigidbody* attached_rigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend struct WorldImpl;
  PhysicsWorld* world_ = nullptr;
  WheelRecord* record_ = nullptr;
  uint64_t id_ = 0;
};

}  // namespace engine::physics
