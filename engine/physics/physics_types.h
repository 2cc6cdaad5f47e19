// Physics value types shared by the physics components and game code: force modes, contact
// reports, query hits, wheel contacts and tyre friction curves. No Bullet types here.
// Main thread only, like the rest of the physics layer.
#pragma once

#include <span>
#include <string>

#include "engine/core/field_codec.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;
class Transform;

namespace physics {
class Collider;
class Rigidbody;
}  // namespace physics

namespace physics {

// How AddForce and friends interpret their vector.
enum class ForceMode {
  kForce,           // N, spread over the coming fixed step (mass-dependent)
  kAcceleration,    // m/s², spread over the coming fixed step (mass-independent)
  kImpulse,         // N·s, applied at once (mass-dependent)
  kVelocityChange,  // m/s, applied at once (mass-independent)
};

// One point of contact between two colliders, as seen from the receiving side.
struct ContactPoint {
  Vec3 point{0};           // world position on the other collider's surface
  Vec3 normal{0};          // unit, pointing from the other collider towards this one
  float separation = 0;    // negative when penetrating (m)
  Collider* this_collider = nullptr;
  Collider* other_collider = nullptr;
};

}  // namespace physics

// A contact report, delivered through Component::OnCollisionStay after a fixed step, once per
// touching pair and side. Pointers are valid for the duration of the call only.
struct Collision {
  physics::Collider* collider = nullptr;    // the other collider
  physics::Rigidbody* rigidbody = nullptr;  // its body, or null for a static collider
  GameObject* game_object = nullptr;        // the other collider's object
  Transform* transform = nullptr;           // its transform
  Vec3 relative_velocity{0};  // other body's velocity minus this one's, at the first point
  Vec3 impulse{0};            // total normal impulse of this step on this side (N·s)
  std::span<const physics::ContactPoint> contacts;
  physics::Collider* this_collider = nullptr;  // the collider of the receiving side
};

namespace physics {

// Nearest hit of a ray or sphere sweep.
struct RaycastHit {
  Vec3 point{0};       // world point of contact
  Vec3 normal{0};      // unit surface normal at the point
  float distance = 0;  // along the query direction from its origin (m)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // null for a static collider
  GameObject* game_object = nullptr;
};

// A collider's world-space bounding box, as OverlapBounds reports it.
struct ColliderBounds {
  Vec3 min{0};
  Vec3 max{0};
  Collider* collider = nullptr;
  GameObject* game_object = nullptr;
};

// Ground contact of a wheel; a wheel in the air reports all zeros and a null collider.
struct WheelHit {
  Vec3 point{0};
  Vec3 normal{0};
  Vec3 forward_dir{0};   // tyre's rolling direction in the contact plane
  Vec3 sideways_dir{0};  // tyre's right in the contact plane
  float forward_slip = 0;   // (ω·r − v_long) / max(|v_long|, ε): + spinning, −1 locked at speed
  float sideways_slip = 0;  // atan2(v_lat, max(|v_long|, ε)) in radians, + sliding to the right
  float force = 0;          // normal load carried by the suspension (N)
  Collider* collider = nullptr;
};

// Tyre friction as a function of |slip|: (0,0) rises to (extremum_slip, extremum_value) with
// zero slope there, then to (asymptote_slip, asymptote_value) with zero slope, flat beyond.
// Values are friction coefficients; the wheel multiplies them by its normal load and stiffness.
struct WheelFrictionCurve {
  float extremum_slip = 0.4f;
  float extremum_value = 1.0f;
  float asymptote_slip = 0.8f;
  float asymptote_value = 0.5f;
  float stiffness = 1.0f;

  // Coefficient at this slip (sign ignored), stiffness included.
  float Evaluate(float slip) const;
  bool operator==(const WheelFrictionCurve&) const = default;
};

}  // namespace physics

// Scene files write a curve as a map: {"extremumSlip": 0.4, "extremumValue": 1, ...}; keys
// left out keep their values; an unknown key is an error.
template <>
struct FieldCodec<physics::WheelFrictionCurve> {
  static std::string TypeName() { return "friction curve"; }
  static bool Assign(physics::WheelFrictionCurve& out, const Value& in, ResolveContext& ctx,
                     std::string& expected);
  static Value Get(const physics::WheelFrictionCurve& in);
};

}  // namespace engine
