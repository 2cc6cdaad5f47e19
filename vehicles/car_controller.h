// CarController: the drive model every truck carries. Once per physics step the truck's input
// component (the AI driver or the player's input) calls Move with steering, accelerator, foot
// brake and handbrake; Move sets the four wheel colliders' steer angle, motor and brake torque,
// caps the speed at the top speed, places the wheel meshes (where drawn), runs a five-gear model
// whose only output is the revs (for the display and the engine sound), pushes the truck onto the road,
// helps it hold its line, cuts drive torque while wheels spin, and drives the tyre smoke, skid
// trails and skid sounds.
//
// Wheels 0 and 1 are the front pair (steered; driven in front-wheel drive), 2 and 3 the rear
// pair (held by the handbrake; driven in rear-wheel drive), in all three wheel arrays alike.
// Main thread only; Move runs in physics steps (and once from a frame, when a lap tracker stops
// the truck).
#pragma once

#include <array>
#include <vector>

#include "engine/core/registry.h"
#include "engine/vehicle/drive_telemetry.h"

namespace engine::physics {
class Rigidbody;
class WheelCollider;
}  // namespace engine::physics
namespace engine::vehicle {
class WheelEffects;
}

enum class CarDriveType { FrontWheelDrive = 0, RearWheelDrive = 1, FourWheelDrive = 2 };
enum class SpeedType { KPH = 0, MPH = 1 };

template <>
struct engine::EnumTraits<CarDriveType> {
  static constexpr std::array<std::string_view, 3> kNames{"FrontWheelDrive", "RearWheelDrive",
                                                          "FourWheelDrive"};
};
template <>
struct engine::EnumTraits<SpeedType> {
  static constexpr std::array<std::string_view, 2> kNames{"KPH", "MPH"};
};

class CarController : public engine::Component, public engine::vehicle::DriveTelemetry {
  ENGINE_COMPONENT(CarController)
 public:
  static constexpr int NoOfGears = 5;
  static constexpr float kKphFactor = 3.6f;
  static constexpr float kMphFactor = 2.2369363f;

  // Settings (and the three fields the race flow writes at run time).
  std::vector<engine::Ref<engine::physics::WheelCollider>> m_WheelColliders =
      std::vector<engine::Ref<engine::physics::WheelCollider>>(4);
  std::vector<engine::Ref<engine::GameObject>> m_WheelMeshes =
      std::vector<engine::Ref<engine::GameObject>>(4);
  std::vector<engine::Ref<engine::vehicle::WheelEffects>> m_WheelEffects =
      std::vector<engine::Ref<engine::vehicle::WheelEffects>>(4);
  engine::Vec3 m_CentreOfMassOffset{0, 0, 0};
  float m_MaximumSteerAngle = 0;
  float m_SteerHelper = 0;
  float m_TractionControl = 0;
  float m_FullTorqueOverAllWheels = 0;
  float m_ReverseTorque = 0;
  float m_MaxHandbrakeTorque = 0;
  float m_Downforce = 100;
  SpeedType m_SpeedType = SpeedType::KPH;
  CarDriveType m_CarDriveType = CarDriveType::FrontWheelDrive;
  float m_Topspeed = 200;
  float m_RevRangeBoundary = 1;
  float m_SlipLimit = 0;
  float m_BrakeTorque = 0;
  bool candrive = true;

  // Run-time state.
  float m_SteerAngle = 0;
  int m_GearNum = 0;
  float m_GearFactor = 0;
  float m_OldRotation = 0;
  float m_CurrentTorque = 0;
  engine::Ref<engine::physics::Rigidbody> m_Rigidbody;
  float stype = 0;
  float BrakeInput = 0;
  float Revs = 0;
  float AccelInput = 0;

  void Move(float steering, float accel, float footbrake, float handbrake);

  float CurrentSpeed() const;
  float CurrentSteerAngle() const { return m_SteerAngle; }
  float MaxSpeed() const { return m_Topspeed; }
  float MaxTorque() const { return m_FullTorqueOverAllWheels; }
  float Currenttorque() const { return m_CurrentTorque; }
  bool Candrives() const { return candrive; }
  void Setfulltourqe(float tourqe) { m_FullTorqueOverAllWheels = tourqe; }
  void Setcandrive(bool candrivestatus) { candrive = candrivestatus; }
  void Settopspeed(float top_speed) { m_Topspeed = top_speed; }

  // The steps of Move.
  void SteerHelper();
  void ApplyDrive(float accel, float footbrake);
  void CapSpeed();
  void CalculateRevs();
  void CalculateGearFactor();
  void GearChanging();
  void AddDownForce();
  void CheckForWheelSpin();
  void TractionControl();
  void AdjustTorque(float forwardSlip);
  bool AnySkidSoundPlaying() const;
  static float CurveFactor(float factor) { return 1 - (1 - factor) * (1 - factor); }
  static float ULerp(float from, float to, float value) { return (1 - value) * from + value * to; }

  void Start() override;

  // DriveTelemetry, for the truck's engine sound, brake lights and steering follower.
  float telemetry_revs() const override { return Revs; }
  float telemetry_accel() const override { return AccelInput; }
  float telemetry_brake() const override { return BrakeInput; }
  float telemetry_steer_angle() const override { return m_SteerAngle; }
  float telemetry_speed() const override { return CurrentSpeed(); }

 private:
  engine::physics::WheelCollider* Wheel(int i) const;
  engine::physics::Rigidbody* WheelBody() const;
};
