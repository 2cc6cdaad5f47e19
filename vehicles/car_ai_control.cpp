/*
 * Turns a target transform into pedal and steering values for CarController::Move, once per
 * physics step. FixedUpdate picks a desired speed, shifts the aim point sideways, then compares
 * both with the truck's present speed and pose. OnCollisionStay does no driving itself: it leaves
 * a deadline, a speed factor and a sideways offset that FixedUpdate reads until the deadline
 * passes.
 */
#include "vehicles/car_ai_control.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"
#include "vehicles/car_controller.h"

using engine::Vec3;
namespace math = engine::math;

void CarAIControl::Reflect(engine::TypeBuilder<CarAIControl>& t) {
  t.Field("m_CautiousSpeedFactor", &CarAIControl::m_CautiousSpeedFactor);
  t.Field("m_CautiousMaxAngle", &CarAIControl::m_CautiousMaxAngle);
  t.Field("m_CautiousMaxDistance", &CarAIControl::m_CautiousMaxDistance);
  t.Field("m_CautiousAngularVelocityFactor", &CarAIControl::m_CautiousAngularVelocityFactor);
  t.Field("m_SteerSensitivity", &CarAIControl::m_SteerSensitivity);
  t.Field("m_AccelSensitivity", &CarAIControl::m_AccelSensitivity);
  t.Field("m_BrakeSensitivity", &CarAIControl::m_BrakeSensitivity);
  t.Field("m_LateralWanderDistance", &CarAIControl::m_LateralWanderDistance);
  t.Field("m_LateralWanderSpeed", &CarAIControl::m_LateralWanderSpeed);
  t.Field("m_AccelWanderAmount", &CarAIControl::m_AccelWanderAmount);
  t.Field("m_AccelWanderSpeed", &CarAIControl::m_AccelWanderSpeed);
  t.Field("m_BrakeCondition", &CarAIControl::m_BrakeCondition);
  t.Field("m_Driving", &CarAIControl::m_Driving);
  t.Field("m_Target", &CarAIControl::m_Target);
  t.Field("m_StopWhenTargetReached", &CarAIControl::m_StopWhenTargetReached);
  t.Field("m_ReachTargetThreshold", &CarAIControl::m_ReachTargetThreshold);
  t.Property("m_RandomPerlin", &CarAIControl::m_RandomPerlin);
  t.Property("m_AvoidOtherCarTime", &CarAIControl::m_AvoidOtherCarTime);
  t.Property("m_AvoidOtherCarSlowdown", &CarAIControl::m_AvoidOtherCarSlowdown);
  t.Property("m_AvoidPathOffset", &CarAIControl::m_AvoidPathOffset);
  t.Operation("Setdriving", &CarAIControl::Setdriving);
  t.Operation("SetTarget", &CarAIControl::SetTarget);
}

void CarAIControl::Awake() {
  m_CarController = GetComponent<CarController>();
  // Each truck samples its own random row of the noise, so trucks reading it at the same clock
  // time still wander differently.
  m_RandomPerlin = engine().random().Value01() * 100;
  m_Rigidbody = GetComponent<engine::physics::Rigidbody>();
}

void CarAIControl::FixedUpdate() {
  if (!m_CarController) return;
  if (!m_Target || !m_Driving) {
    m_CarController->Move(0, 0, 0, 0.9f);  // held on the handbrake
    return;
  }
  Vec3 velocity = m_Rigidbody ? m_Rigidbody->velocity() : Vec3(0);
  Vec3 angular = m_Rigidbody ? m_Rigidbody->angular_velocity() : Vec3(0);
  const float max_speed = m_CarController->MaxSpeed();
  Vec3 fwd = transform()->forward();
  // The raw world-unit speed against a tenth of the top speed in the truck's unit, as tuned.
  if (glm::length(velocity) > max_speed * 0.1f) fwd = velocity;

  float desired = max_speed;
  switch (m_BrakeCondition) {
    case BrakeCondition::TargetDirectionDifference: {
      float corner = math::Angle(m_Target->forward(), fwd);
      float spin = glm::length(angular) * m_CautiousAngularVelocityFactor;
      // The stronger sign wins; they are not added. With the default limit of 50, a 25 degree
      // corner and little spin give 0.5, so a top speed of 200 becomes 105, halfway down to 10.
      float caution = math::InverseLerp(0, m_CautiousMaxAngle, std::max(spin, corner));
      desired = math::Lerp(max_speed, max_speed * m_CautiousSpeedFactor, caution);
      break;
    }
    case BrakeCondition::TargetDistance: {
      Vec3 delta = m_Target->position() - transform()->position();
      // The range runs backwards so that caution grows as the target nears: at the default 100, a
      // target 25 away gives 0.75.
      float distance_caution = math::InverseLerp(m_CautiousMaxDistance, 0, glm::length(delta));
      float spin_caution = math::InverseLerp(
          0, m_CautiousMaxAngle, glm::length(angular) * m_CautiousAngularVelocityFactor);
      float caution = std::max(spin_caution, distance_caution);
      desired = math::Lerp(max_speed, max_speed * m_CautiousSpeedFactor, caution);
      break;
    }
    case BrakeCondition::NeverBrake: break;
  }

  const float clock = static_cast<float>(engine().time().time());
  Vec3 aim = m_Target->position();
  Vec3 right = m_Target->right();
  // The wander noise at one place for both wanders when their speeds are the same (as tuned).
  const float lateral_at = clock * m_LateralWanderSpeed, accel_at = clock * m_AccelWanderSpeed;
  float lateral_noise = 0;
  bool lateral_read = false;
  if (clock < m_AvoidOtherCarTime) {
    desired *= m_AvoidOtherCarSlowdown;
    aim += right * m_AvoidPathOffset;
  } else {
    lateral_noise = engine::PerlinNoise(lateral_at, m_RandomPerlin);
    lateral_read = true;
    // Stretches the noise from 0..1 to -1..1: a reading of 0.75 at the default distance of 3 moves
    // the aim 1.5 to the right.
    aim += right * (lateral_noise * 2 - 1) * m_LateralWanderDistance;
  }

  float speed = m_CarController->CurrentSpeed();
  // At the defaults a shortfall of 10 gives 0.4 throttle, while an excess of 1 already gives full
  // braking.
  float sensitivity = desired < speed ? m_BrakeSensitivity : m_AccelSensitivity;
  float accel = math::Clamp((desired - speed) * sensitivity, -1, 1);
  const float accel_noise = lateral_read && accel_at == lateral_at
                                ? lateral_noise
                                : engine::PerlinNoise(accel_at, m_RandomPerlin);
  accel *= (1 - m_AccelWanderAmount) + accel_noise * m_AccelWanderAmount;

  Vec3 local = transform()->InverseTransformPoint(aim);
  float target_angle = std::atan2(local.x, local.z) * 57.29578f;
  // At the default sensitivity 10 degrees gives half lock and 20 or more full lock; an aim point
  // to the right gives a positive value, as Move expects.
  float steer = math::Clamp(target_angle * m_SteerSensitivity, -1, 1);
  // One signed value serves both pedals, since Move keeps the positive half of one and the
  // negative half of the other.
  m_CarController->Move(steer, accel, accel, 0);

  // Measured to the shifted aim point; the handbrake comes on from the next step.
  if (m_StopWhenTargetReached && glm::length(local) < m_ReachTargetThreshold) m_Driving = false;
}

void CarAIControl::OnCollisionStay(const engine::Collision& collision) {
  // Only other AI trucks make this one give way; the player, walls and scenery never do.
  if (!collision.rigidbody) return;
  engine::GameObject* other = collision.rigidbody->game_object();
  if (!other || !other->GetComponent<CarAIControl>()) return;
  // Renewed on each contact step, so avoidance ends 0.1 s after the last one.
  m_AvoidOtherCarTime = static_cast<float>(engine().time().time()) + 0.1f;
  Vec3 other_pos = other->transform().position();
  Vec3 to_other = other_pos - transform()->position();
  m_AvoidOtherCarSlowdown = math::Angle(transform()->forward(), to_other) < 90.0f ? 0.8f : 1.0f;
  Vec3 q = transform()->InverseTransformPoint(other_pos);
  float angle = std::atan2(q.x, q.z);
  // Another truck on the right gives a negative offset, which FixedUpdate applies along the
  // target's right axis, so the aim moves left.
  m_AvoidPathOffset = (angle >= 0 ? -1.0f : 1.0f) * m_LateralWanderDistance;
}
