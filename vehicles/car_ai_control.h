// CarAIControl: the driver of an AI opponent truck. Every physics step it looks at a target
// that its lap tracker keeps moving ahead along the circuit, works out how fast it wants to
// go and where to steer, and calls Move on its drive model. It slows for sharp changes of
// direction or a near target (by a choice of rule), wanders a little so opponents do not drive
// identical lines, and slows and swerves for a moment while it touches another AI truck.
// Without a target, or while m_Driving is false, it holds the truck on the handbrake.
// Main thread only.
#pragma once

#include <array>

#include "engine/core/registry.h"

namespace engine::physics {
class Rigidbody;
}
class CarController;

enum class BrakeCondition { NeverBrake = 0, TargetDirectionDifference = 1, TargetDistance = 2 };

template <>
struct engine::EnumTraits<BrakeCondition> {
  static constexpr std::array<std::string_view, 3> kNames{"NeverBrake", "TargetDirectionDifference",
                                                          "TargetDistance"};
};

class CarAIControl : public engine::Component {
  ENGINE_COMPONENT(CarAIControl)
 public:
  float m_CautiousSpeedFactor = 0.05f;
  float m_CautiousMaxAngle = 50;
  float m_CautiousMaxDistance = 100;
  float m_CautiousAngularVelocityFactor = 30;
  float m_SteerSensitivity = 0.05f;
  float m_AccelSensitivity = 0.04f;
  float m_BrakeSensitivity = 1;
  float m_LateralWanderDistance = 3;
  float m_LateralWanderSpeed = 0.1f;
  float m_AccelWanderAmount = 0.1f;
  float m_AccelWanderSpeed = 0.1f;
  BrakeCondition m_BrakeCondition = BrakeCondition::TargetDistance;
  bool m_Driving = false;
  engine::Ref<engine::Transform> m_Target;
  bool m_StopWhenTargetReached = false;
  float m_ReachTargetThreshold = 2;

  float m_RandomPerlin = 0;
  engine::Ref<CarController> m_CarController;
  float m_AvoidOtherCarTime = 0;
  float m_AvoidOtherCarSlowdown = 0;
  float m_AvoidPathOffset = 0;
  engine::Ref<engine::physics::Rigidbody> m_Rigidbody;

  void Setdriving(bool trueorfalse) { m_Driving = trueorfalse; }
  void SetTarget(engine::Transform* target) {
    m_Target = target;
    m_Driving = true;
  }

  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionStay(const engine::Collision& collision) override;
};
