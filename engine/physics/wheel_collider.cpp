/*
 * Ties a wheel component to the physics world and reads back what the step computed. Enabling
 * registers the wheel with the world's implementation and disabling takes it out; the solving
 * happens elsewhere. In between, the getters read the wheel's record, and without one they fall
 * back to rest values such as zero, false or null.
 */
#include "engine/physics/wheel_collider.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {

// Covers a wheel destroyed while still registered; after OnDisable world_ is null, so it is not
// removed twice.
WheelCollider::~WheelCollider() {
  if (world_ && record_) world_->impl_->RemoveWheel(this);
}

void WheelCollider::OnEnable() {
  world_ = PhysicsWorld::Of(engine());
  if (!world_) return WarnNoWorld("WheelCollider");
  world_->impl_->AddWheel(this);
}

void WheelCollider::OnDisable() {
  if (world_) world_->impl_->RemoveWheel(this);
  world_ = nullptr;
}

bool WheelCollider::is_grounded() const { return record_ && record_->grounded; }
float WheelCollider::angular_velocity() const { return record_ ? record_->omega : 0.0f; }
// Radians per second to turns per minute: 10 rad/s gives about 95.5.
float WheelCollider::rpm() const { return angular_velocity() * 60.0f / 6.2831853f; }
float WheelCollider::sprung_mass() const { return record_ ? record_->sprung_mass : 0.0f; }

float WheelCollider::compression() const {
  // Written as a negated comparison so that a NaN distance also returns 0, as zero and negative
  // ones do, before the division.
  if (!record_ || !(suspension_distance > 0)) return 0;
  return std::clamp(record_->compression / suspension_distance, 0.0f, 1.0f);
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  // From the wheel's own transform, so the pose matches an interpolated body.
  const Transform& t = *transform();
  float x = record_ ? record_->compression : 0.0f;
  // Metres the wheel hangs below full compression: 0.3 of suspension with 0.1 compressed leaves
  // 0.2. Without a record it hangs fully extended.
  float travel = std::max(suspension_distance, 0.0f) - x;
  Vec3 up = t.up();
  position = t.TransformPoint(center) - up * travel;
  float steer = record_ ? record_->steer : steer_angle;
  float spin = record_ ? record_->spin_angle : 0.0f;
  // Spin applies first, about the wheel's own axle, then steer turns that axle; swapping them
  // would make a steered wheel wobble as it rolls.
  rotation = t.rotation() * glm::angleAxis(steer * math::kDegToRad, Vec3(0, 1, 0)) *
             glm::angleAxis(spin, Vec3(1, 0, 0));
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!record_ || !record_->grounded) {
    hit = WheelHit{};
    return false;
  }
  hit = record_->hit;
  return true;
}

Rigidbody* WheelCollider::attached_rigidbody() const {
  if (!record_ || !world_) return nullptr;
  // Must precede the owner lookup, and record_ is tested again afterwards in case the flush
  // changed it.
  world_->impl_->Flush();
  return record_ && record_->owner ? record_->owner->rb : nullptr;
}

void WheelCollider::Reflect(TypeBuilder<WheelCollider>& t) {
  t.Field("center", &WheelCollider::center);
  t.Field("radius", &WheelCollider::radius);
  t.Field("mass", &WheelCollider::mass);
  t.Field("suspensionDistance", &WheelCollider::suspension_distance);
  t.Field("spring", &WheelCollider::spring);
  t.Field("damper", &WheelCollider::damper);
  t.Field("targetPosition", &WheelCollider::target_position);
  t.Field("forceAppPointDistance", &WheelCollider::force_app_point_distance);
  t.Field("forwardFriction", &WheelCollider::forward_friction);
  t.Field("sidewaysFriction", &WheelCollider::sideways_friction);
  t.Field("steerAngle", &WheelCollider::steer_angle);
  t.Field("motorTorque", &WheelCollider::motor_torque);
  t.Field("brakeTorque", &WheelCollider::brake_torque);
  t.Property("isGrounded", &WheelCollider::is_grounded);
  t.Property("rpm", &WheelCollider::rpm);
}

}  // namespace engine::physics
