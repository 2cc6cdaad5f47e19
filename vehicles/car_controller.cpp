/*
 * Turns one set of driver inputs into wheel torques, steering and velocity corrections, with Move
 * running the steps in a fixed order. Several steps hand state to the following Move:
 * TractionControl adjusts the torque that ApplyDrive shares out, GearChanging picks the gear that
 * CalculateRevs uses, and SteerHelper stores the heading it compares with. CapSpeed also sets the
 * unit factor behind CurrentSpeed, which the reverse, gear and rev logic rely on. Start caches the
 * body and sets the initial torque, so it must come before the first Move.
 */
#include "vehicles/car_controller.h"

#include <cfloat>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/vehicle/wheel_effects.h"

using engine::Vec3;
namespace math = engine::math;

void CarController::Reflect(engine::TypeBuilder<CarController>& t) {
  t.Field("m_WheelColliders", &CarController::m_WheelColliders);
  t.Field("m_WheelMeshes", &CarController::m_WheelMeshes);
  t.Field("m_WheelEffects", &CarController::m_WheelEffects);
  t.Field("m_CentreOfMassOffset", &CarController::m_CentreOfMassOffset);
  t.Field("m_MaximumSteerAngle", &CarController::m_MaximumSteerAngle);
  t.Field("m_SteerHelper", &CarController::m_SteerHelper);
  t.Field("m_TractionControl", &CarController::m_TractionControl);
  t.Field("m_FullTorqueOverAllWheels", &CarController::m_FullTorqueOverAllWheels);
  t.Field("m_ReverseTorque", &CarController::m_ReverseTorque);
  t.Field("m_MaxHandbrakeTorque", &CarController::m_MaxHandbrakeTorque);
  t.Field("m_Downforce", &CarController::m_Downforce);
  t.Field("m_SpeedType", &CarController::m_SpeedType);
  t.Field("m_CarDriveType", &CarController::m_CarDriveType);
  t.Field("m_Topspeed", &CarController::m_Topspeed);
  t.Field("m_RevRangeBoundary", &CarController::m_RevRangeBoundary);
  t.Field("m_SlipLimit", &CarController::m_SlipLimit);
  t.Field("m_BrakeTorque", &CarController::m_BrakeTorque);
  t.Field("candrive", &CarController::candrive);
  t.Property("m_SteerAngle", &CarController::m_SteerAngle);
  t.Property("m_GearNum", &CarController::m_GearNum);
  t.Property("m_GearFactor", &CarController::m_GearFactor);
  t.Property("m_OldRotation", &CarController::m_OldRotation);
  t.Property("m_CurrentTorque", &CarController::m_CurrentTorque);
  t.Property("stype", &CarController::stype);
  t.Property("BrakeInput", &CarController::BrakeInput);
  t.Property("Revs", &CarController::Revs);
  t.Property("AccelInput", &CarController::AccelInput);
  t.Property("CurrentSpeed", &CarController::CurrentSpeed);
  t.Property("CurrentSteerAngle", &CarController::CurrentSteerAngle);
  t.Property("MaxSpeed", &CarController::MaxSpeed);
  t.Property("MaxTorque", &CarController::MaxTorque);
  t.Property("Currenttorque", &CarController::Currenttorque);
  t.Property("Candrives", &CarController::Candrives);
  t.Operation("Setfulltourqe", &CarController::Setfulltourqe);
  t.Operation("Setcandrive", &CarController::Setcandrive);
  t.Operation("Settopspeed", &CarController::Settopspeed);
}

// An index outside the array or an empty slot gives nullptr, so callers have to check the result.
engine::physics::WheelCollider* CarController::Wheel(int i) const {
  return i >= 0 && i < static_cast<int>(m_WheelColliders.size()) ? m_WheelColliders[i].get()
                                                                 : nullptr;
}

engine::physics::Rigidbody* CarController::WheelBody() const {
  engine::physics::WheelCollider* w = Wheel(0);
  return w ? w->attached_rigidbody() : nullptr;
}

void CarController::Start() {
  if (engine::physics::Rigidbody* body = WheelBody()) body->set_center_of_mass(m_CentreOfMassOffset);
  // Replaces the configured value. Move clamps the handbrake to 1, so the product with it cannot
  // overflow.
  m_MaxHandbrakeTorque = FLT_MAX;
  m_Rigidbody = GetComponent<engine::physics::Rigidbody>();
  // Traction control holds back its share at the start: full torque 2000 with a setting of 0.8
  // begins at 400, and AdjustTorque raises it while the driven wheels grip.
  m_CurrentTorque = m_FullTorqueOverAllWheels - m_TractionControl * m_FullTorqueOverAllWheels;
}

// stype is 0 until CapSpeed has run once, so the speed reads 0 before then, whatever the truck is
// doing.
float CarController::CurrentSpeed() const {
  return m_Rigidbody ? glm::length(m_Rigidbody->velocity()) * stype : 0.0f;
}

void CarController::Move(float steering, float accel, float footbrake, float handbrake) {
  // 1. The wheel meshes show the pose of the last physics step (only a display looks at them).
  for (int i = 0; i < 4 && engine().screen().drawn; ++i) {
    engine::physics::WheelCollider* w = Wheel(i);
    engine::GameObject* mesh =
        i < static_cast<int>(m_WheelMeshes.size()) ? m_WheelMeshes[i].get() : nullptr;
    if (!w || !mesh) continue;
    Vec3 position;
    engine::Quat rotation;
    w->GetWorldPose(position, rotation);
    mesh->transform().SetPositionAndRotation(position, rotation);
  }
  // 2. One pedal axis: its positive half accelerates, its negative half brakes.
  steering = math::Clamp(steering, -1, 1);
  AccelInput = accel = math::Clamp(accel, 0, 1);
  BrakeInput = footbrake = -1 * math::Clamp(footbrake, -1, 0);
  handbrake = math::Clamp(handbrake, 0, 1);
  // 3. Positive steering turns toward the truck's right.
  m_SteerAngle = steering * m_MaximumSteerAngle;
  if (Wheel(0)) Wheel(0)->steer_angle = m_SteerAngle;
  if (Wheel(1)) Wheel(1)->steer_angle = m_SteerAngle;
  SteerHelper();
  ApplyDrive(accel, footbrake);
  CapSpeed();
  // 7. At handbrake 0 the rear brakes stay as the drive step left them.
  if (handbrake > 0) {
    // Has to follow ApplyDrive, which writes brake torque too and would overwrite this.
    float hb = handbrake * m_MaxHandbrakeTorque;
    if (Wheel(2)) Wheel(2)->brake_torque = hb;
    if (Wheel(3)) Wheel(3)->brake_torque = hb;
  }
  CalculateRevs();
  GearChanging();
  AddDownForce();
  CheckForWheelSpin();
  TractionControl();
}

void CarController::CapSpeed() {
  if (!m_Rigidbody) {
    engine::log::Info("m_rigidbody not found ");
    return;
  }
  Vec3 v = m_Rigidbody->velocity();
  float s = glm::length(v);
  float factor;
  switch (m_SpeedType) {
    case SpeedType::KPH: factor = kKphFactor; break;
    case SpeedType::MPH: factor = kMphFactor; break;
    default: return;
  }
  stype = factor;
  // Keeps the direction and shortens the length: 60 m/s is 216 km/h, so a top speed of 200 brings
  // it down to about 55.6 m/s. The test for s above 0 guards the division.
  if (s * factor > m_Topspeed && s > 0) m_Rigidbody->set_velocity(v / s * (m_Topspeed / factor));
}

void CarController::ApplyDrive(float accel, float footbrake) {
  float thrust;
  switch (m_CarDriveType) {
    case CarDriveType::FourWheelDrive:
      thrust = accel * (m_CurrentTorque / 4.0f);
      for (int i = 0; i < 4; ++i)
        if (Wheel(i)) {
          // Releases whatever the last step left, including the handbrake's torque; the loop below
          // brakes again if the pedal asks for it.
          Wheel(i)->brake_torque = 0;
          Wheel(i)->motor_torque = thrust;
        }
      break;
    case CarDriveType::FrontWheelDrive:
      thrust = accel * (m_CurrentTorque / 2.0f);
      if (Wheel(1)) Wheel(1)->motor_torque = thrust;
      if (Wheel(0)) Wheel(0)->motor_torque = thrust;
      break;
    case CarDriveType::RearWheelDrive:
      thrust = accel * (m_CurrentTorque / 2.0f);
      if (Wheel(3)) Wheel(3)->motor_torque = thrust;
      if (Wheel(2)) Wheel(2)->motor_torque = thrust;
      break;
  }
  // The pedal's negative half brakes while the truck rolls forward, else it reverses.
  const Vec3 velocity = m_Rigidbody ? m_Rigidbody->velocity() : Vec3(0);
  // Needs both a speed above 5 in the controller's unit and motion within 50 degrees of the nose,
  // so sliding sideways or rolling back does not count.
  const bool rolling_forward =
      CurrentSpeed() > 5 && math::Angle(transform()->forward(), velocity) < 50.0f;
  for (int i = 0; i < 4; ++i) {
    engine::physics::WheelCollider* w = Wheel(i);
    if (!w) continue;
    if (rolling_forward) {
      w->brake_torque = m_BrakeTorque * footbrake;
    } else if (footbrake > 0) {
      w->brake_torque = 0;
      w->motor_torque = -m_ReverseTorque * footbrake;
    }
  }
}

void CarController::CalculateGearFactor() {
  float f = (1.0f / NoOfGears);
  float speed_fraction = m_Topspeed != 0 ? std::fabs(CurrentSpeed() / m_Topspeed) : 0.0f;
  // Each gear spans a fifth of the top speed. At half the top speed in gear 2 the span is 0.4 to
  // 0.6, so the target is 0.5.
  float target = math::InverseLerp(f * m_GearNum, f * (m_GearNum + 1), speed_fraction);
  // Eases toward the target instead of jumping, so the revs sweep after a gear change; a 0.02 s
  // step closes 30% of the gap.
  m_GearFactor = math::Lerp(m_GearFactor, target, engine().time().delta_time() * 15.0f);
}

void CarController::CalculateRevs() {
  CalculateGearFactor();
  float gear_num_factor = m_GearNum / static_cast<float>(NoOfGears);
  // With the boundary at 1, gear 2 gives a factor of 0.4 and a lower end of 0.64; the upper end is
  // 1, so a gear factor of 0.5 gives revs of 0.82.
  float rev_range_min = ULerp(0.0f, m_RevRangeBoundary, CurveFactor(gear_num_factor));
  float rev_range_max = ULerp(m_RevRangeBoundary, 1.0f, gear_num_factor);
  Revs = ULerp(rev_range_min, rev_range_max, m_GearFactor);
}

void CarController::GearChanging() {
  float f = m_Topspeed != 0 ? std::fabs(CurrentSpeed() / m_Topspeed) : 0.0f;
  // Gears run from 0 to 4 and move by at most one per call. Gear 1 changes up above 0.4 of the top
  // speed, and gear 2 changes down below that same point.
  float up = (1.0f / NoOfGears) * (m_GearNum + 1);
  float down = (1.0f / NoOfGears) * m_GearNum;
  if (m_GearNum > 0 && f < down) --m_GearNum;
  if (f > up && m_GearNum < NoOfGears - 1) ++m_GearNum;
}

void CarController::SteerHelper() {
  for (int i = 0; i < 4; ++i) {
    engine::physics::WheelHit hit;
    if (Wheel(i)) Wheel(i)->GetGroundHit(hit);
    // A wheel that touches nothing: no help this step, and the old heading stays.
    if (glm::dot(hit.normal, hit.normal) < 9.99999944e-11f) return;
  }
  float yaw = transform()->euler_angles().y;
  // Skips the step where the yaw wraps, as from 359 to 1, and other heading jumps of 10 degrees or
  // more, which would otherwise swing the velocity hard.
  if (std::fabs(m_OldRotation - yaw) < 10.0f && m_Rigidbody) {
    // The velocity follows a share of the turn: 2 degrees of yaw at a setting of 0.5 rotates it by
    // 1 degree, leaving the speed alone.
    float turn = (yaw - m_OldRotation) * m_SteerHelper;
    engine::Quat q = math::AngleAxis(turn, Vec3(0, 1, 0));
    m_Rigidbody->set_velocity(q * m_Rigidbody->velocity());
  }
  m_OldRotation = yaw;
}

void CarController::AddDownForce() {
  engine::physics::Rigidbody* body = WheelBody();
  if (!body) return;
  // Grows with the raw world speed, not the converted one: at the default 100, a speed of 20 gives
  // 2000.
  body->AddForce(-transform()->up() * m_Downforce * glm::length(body->velocity()));
}

bool CarController::AnySkidSoundPlaying() const {
  for (const auto& e : m_WheelEffects)
    if (e && e->playing_audio()) return true;
  return false;
}

void CarController::CheckForWheelSpin() {
  for (int i = 0; i < 4; ++i) {
    engine::physics::WheelHit hit;
    if (Wheel(i)) Wheel(i)->GetGroundHit(hit);
    engine::vehicle::WheelEffects* fx =
        i < static_cast<int>(m_WheelEffects.size()) ? m_WheelEffects[i].get() : nullptr;
    if (std::fabs(hit.forward_slip) >= m_SlipLimit || std::fabs(hit.sideways_slip) >= m_SlipLimit) {
      if (fx) {
        fx->EmitTyreSmoke();
        // One skid sound serves the whole truck; a second slipping wheel adds smoke only.
        if (!AnySkidSoundPlaying()) fx->PlayAudio();
      }
      continue;
    }
    if (fx) {
      if (fx->playing_audio()) fx->StopAudio();
      fx->EndSkidTrail();
    }
  }
}

void CarController::TractionControl() {
  auto adjust = [this](int i) {
    engine::physics::WheelHit hit;
    if (Wheel(i)) Wheel(i)->GetGroundHit(hit);
    AdjustTorque(hit.forward_slip);
  };
  switch (m_CarDriveType) {
    case CarDriveType::FourWheelDrive:
      for (int i = 0; i < 4; ++i) adjust(i);
      break;
    case CarDriveType::RearWheelDrive:
      adjust(2);
      adjust(3);
      break;
    case CarDriveType::FrontWheelDrive:
      adjust(0);
      adjust(1);
      break;
  }
}

void CarController::AdjustTorque(float forwardSlip) {
  // The slip is compared with its sign, unlike in CheckForWheelSpin. At a setting of 0.5 each call
  // moves the torque by 5; once it is below 0 the other branch raises it again.
  if (forwardSlip >= m_SlipLimit && m_CurrentTorque >= 0) {
    m_CurrentTorque -= 10 * m_TractionControl;
  } else {
    m_CurrentTorque += 10 * m_TractionControl;
    // Also brings the torque down when Setfulltourqe has lowered the full value.
    if (m_CurrentTorque > m_FullTorqueOverAllWheels) m_CurrentTorque = m_FullTorqueOverAllWheels;
  }
}
