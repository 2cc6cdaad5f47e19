/*
 * Runs the truck AI one step at a time by calling FixedUpdate or OnCollisionStay directly, then
 * reads the car's inputs, a wheel's brake torque or the AI's own fields. The fixture puts a truck
 * with the AI on a floor, gives it a target and tunes the pedal to be a plain multiple of the
 * desired speed. Tests change the target, the body's velocity or a setting just before the call.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics_types.h"
#include "truck_fixture.h"
#include "vehicles/car_ai_control.h"

namespace vehicles::testing {
namespace {

using engine::Vec3;
using engine::physics::testing::PhysicsTestContext;

class AiDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.CreateFloor(0, 500);
    t = MakeTruck(ctx);
    t.car->m_Topspeed = 200;
    ai = t.vehicle.object->AddComponent<CarAIControl>();
    // Pedal straight from the desired speed at standstill: accel = D * 0.001, no wander.
    ai->m_AccelSensitivity = 0.001f;
    ai->m_AccelWanderAmount = 0;
    target = ctx.engine().CreateObject("target");
    ai->m_Target = &target->transform();
    ai->m_Driving = true;
    ctx.Simulate(1);
  }
  // The desired speed the driver works out this step, read back from its pedal.
  float DesiredSpeed() {
    // With no speed to subtract, a desired 105 gives a pedal of 0.105, read back as 105. Even the
    // top speed of 200 needs only 0.2, well short of a full pedal that would hide the value.
    t.vehicle.body->set_velocity({0, 0, 0});
    t.vehicle.body->set_angular_velocity(spin);
    ai->FixedUpdate();
    return t.car->AccelInput * 1000;
  }
  PhysicsTestContext ctx;
  Truck t;
  CarAIControl* ai = nullptr;
  engine::GameObject* target = nullptr;
  Vec3 spin{0, 0, 0};
};

TEST_F(AiDriver, HeldWithoutTargetOrDrivingOnHandbrakeNinetyPercent) {
  ai->m_Driving = false;
  ai->FixedUpdate();
  EXPECT_EQ(t.car->AccelInput, 0);
  EXPECT_EQ(t.car->BrakeInput, 0);
  EXPECT_EQ(t.car->m_SteerAngle, 0);
  EXPECT_FLOAT_EQ(t.wheel(2)->brake_torque, 0.9f * FLT_MAX);
  ai->m_Driving = true;
  ai->m_Target = nullptr;
  // Cleared so that the next check sees torque set for the missing target, not what the first half
  // left behind.
  t.wheel(2)->brake_torque = 0;
  ai->FixedUpdate();
  EXPECT_FLOAT_EQ(t.wheel(2)->brake_torque, 0.9f * FLT_MAX);
}

TEST_F(AiDriver, DesiredSpeedFollowsEachCautionRule) {
  Vec3 truck = t.vehicle.object->transform().position();
  struct Case {
    BrakeCondition rule;
    float distance;
    Vec3 spin;
    float target_yaw;
    float expected;
  };
  // No caution expects the top speed, 200, and full caution a twentieth of it, 10; half caution
  // lies midway, (200 + 10) / 2 = 105. Distance gives none at 100 m and half at 50 m; direction
  // gives half at 25 degrees and full by 60. NeverBrake ignores all of it.
  const Case cases[] = {
      {BrakeCondition::TargetDistance, 150, {0, 0, 0}, 0, 200},
      {BrakeCondition::TargetDistance, 100, {0, 0, 0}, 0, 200},
      {BrakeCondition::TargetDistance, 50, {0, 0, 0}, 0, 105},
      {BrakeCondition::TargetDistance, 0.001f, {0, 0, 0}, 0, 10},
      {BrakeCondition::TargetDistance, 150, {0, 5.0f / 3.0f, 0}, 0, 10},  // full spin caution
      {BrakeCondition::TargetDirectionDifference, 150, {0, 0, 0}, 25, 105},
      {BrakeCondition::TargetDirectionDifference, 150, {0, 0, 0}, 60, 10},
      {BrakeCondition::NeverBrake, 0.001f, {0, 3, 0}, 90, 200},
  };
  for (const Case& c : cases) {
    ai->m_BrakeCondition = c.rule;
    target->transform().set_position(truck + Vec3(0, 0, c.distance));
    target->transform().set_euler_angles({0, c.target_yaw, 0});
    spin = c.spin;
    EXPECT_NEAR(DesiredSpeed(), c.expected, 0.2) << static_cast<int>(c.rule) << " " << c.distance;
  }
}

TEST_F(AiDriver, BrakesWithTheBrakeSensitivityOnlyWhenTooFast) {
  t.car->CapSpeed();
  ai->m_BrakeCondition = BrakeCondition::NeverBrake;
  // Braking with this value would press only (11 - 12) * 0.04 = -0.04, so the full brake expected
  // below shows that the brake sensitivity was used.
  ai->m_AccelSensitivity = 0.04f;
  t.car->m_Topspeed = 10;  // desired 10; at 0 the pedal accelerates
  target->transform().set_position({0, 0, 50});
  t.vehicle.body->set_velocity({0, 0, 0});
  ai->FixedUpdate();
  EXPECT_NEAR(t.car->AccelInput, 0.4f, 1e-3);
  // 12 km/h against 11 desired: pedal -1 (brake sensitivity 1), braking above 5 km/h.
  t.car->m_Topspeed = 11;
  t.vehicle.body->set_velocity({0, 0, 12.0f / 3.6f});
  ai->FixedUpdate();
  EXPECT_FLOAT_EQ(t.car->BrakeInput, 1.0f);
}

TEST_F(AiDriver, OnlyAnotherAiTruckTriggersAvoidance) {
  // A player truck alongside: nothing changes.
  Truck player = MakeTruck(ctx, {3, 0, 2});
  // Filled by hand, so no physics step is needed. All three calls share it; between them only the
  // truck it points to changes.
  engine::Collision hit;
  hit.rigidbody = player.vehicle.body;
  hit.game_object = player.vehicle.object;
  ai->OnCollisionStay(hit);
  EXPECT_EQ(ai->m_AvoidOtherCarTime, 0);
  // Another AI truck ahead on the right: slow to 80 % and aim away to the left.
  player.vehicle.object->AddComponent<CarAIControl>();
  ai->OnCollisionStay(hit);
  double now = ctx.engine().time().time();
  EXPECT_NEAR(ai->m_AvoidOtherCarTime, now + 0.1, 1e-4);
  EXPECT_FLOAT_EQ(ai->m_AvoidOtherCarSlowdown, 0.8f);
  EXPECT_FLOAT_EQ(ai->m_AvoidPathOffset, -3.0f);
  // Behind on the left: full speed, aim to the right.
  player.vehicle.object->transform().set_position({-3, 0, -6});
  ai->OnCollisionStay(hit);
  EXPECT_FLOAT_EQ(ai->m_AvoidOtherCarSlowdown, 1.0f);
  EXPECT_FLOAT_EQ(ai->m_AvoidPathOffset, 3.0f);
}

TEST_F(AiDriver, StopsAtTheTargetOnlyWhenAskedTo) {
  target->transform().set_position(t.vehicle.object->transform().position() + Vec3(0, 0, 1));
  ai->FixedUpdate();
  EXPECT_TRUE(ai->m_Driving);
  ai->m_StopWhenTargetReached = true;
  // Nothing has moved since the first call, so the flag alone makes the difference.
  ai->FixedUpdate();
  EXPECT_FALSE(ai->m_Driving);
}

}  // namespace
}  // namespace vehicles::testing
