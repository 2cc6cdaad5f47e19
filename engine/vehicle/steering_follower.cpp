/*
 * Turns a wheel object by the steering angle read from telemetry. Start fixes the rest rotation
 * and finds the telemetry, and Update builds each frame's rotation from those two.
 */
#include "engine/vehicle/steering_follower.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/vehicle/drive_telemetry.h"
#include "engine/vehicle/telemetry_lookup.h"

namespace engine::vehicle {

void SteeringFollower::Reflect(TypeBuilder<SteeringFollower>& t) {
  t.Field("steeringWheel", &SteeringFollower::steering_wheel);
  t.Field("factor", &SteeringFollower::factor);
  t.Field("axis", &SteeringFollower::axis);
}

void SteeringFollower::Start() {
  if (!steering_wheel) steering_wheel = transform();
  rest_ = steering_wheel->local_rotation();
  // A near-zero axis has no direction to turn about, so the default replaces it.
  if (glm::dot(axis, axis) < 1e-12f) axis = Vec3(0, 0, -1);
  telemetry_ = FindDriveTelemetry(game_object());
  if (!telemetry_)
    log::Warning("SteeringFollower on " + game_object()->Path() +
                 ": no DriveTelemetry on it or its parents; the wheel stays still");
}

void SteeringFollower::Update() {
  if (!telemetry_) return;
  const float degrees = telemetry_->telemetry_steer_angle() * factor;
  // Starting from rest_ each frame keeps turns from adding up: 10 degrees of steer at factor 4 is
  // 40 degrees from rest, however many frames pass.
  steering_wheel->set_local_rotation(rest_ * math::AngleAxis(degrees, axis));
}

}  // namespace engine::vehicle
