/*
 * Tests of the CarController drive model that call its methods one at a time and read back its
 * fields and the wheel torques. The fixture gives each test a fresh floor and truck and runs one
 * physics step first, so start-up values are in place. Where speed matters, a test sets the body's
 * velocity by hand and calls CapSpeed before the method it checks, because CurrentSpeed reads zero
 * until then. Expected numbers come from the fixture's tuning: full torque 2000, reverse 500,
 * brake 8000, steering 30 degrees, top speed 100.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "truck_fixture.h"

namespace vehicles::testing {
namespace {

using engine::Vec3;
using engine::physics::testing::PhysicsTestContext;

class DriveModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.CreateFloor(0, 500);
    t = MakeTruck(ctx, {0, 0, 0});
    ctx.Simulate(1);  // Start runs
  }
  // Overwrites the velocity along the truck's heading without stepping the physics, so the next
  // call sees exactly this speed: 50 km/h becomes 13.89 m/s.
  void SetSpeedKph(float kph) {
    t.vehicle.body->set_velocity(t.vehicle.object->transform().forward() * (kph / 3.6f));
  }
  PhysicsTestContext ctx;
  Truck t;
};

TEST_F(DriveModel, StartUpTakesTheLargestFloatForTheHandbrakeAndCutsStartingTorque) {
  EXPECT_EQ(t.car->m_MaxHandbrakeTorque, FLT_MAX);
  EXPECT_EQ(t.car->m_Rigidbody, t.vehicle.body);
  EXPECT_FLOAT_EQ(t.car->m_CurrentTorque, 2000);  // no traction control set
}

TEST_F(DriveModel, CurrentSpeedIsZeroUntilTheFirstSpeedCapSetsTheUnit) {
  SetSpeedKph(50);
  EXPECT_EQ(t.car->CurrentSpeed(), 0);
  t.car->CapSpeed();
  EXPECT_NEAR(t.car->CurrentSpeed(), 50, 1e-3);
  t.car->m_SpeedType = SpeedType::MPH;
  t.car->CapSpeed();
  // 50 km/h is 13.889 m/s, or about 31.07 mph; that is under the cap of 100, so only the reading
  // changes.
  EXPECT_NEAR(t.car->CurrentSpeed(), 50 / 3.6 * 2.2369363, 1e-3);
}

TEST_F(DriveModel, SpeedCapCutsOnlyAboveTopSpeed) {
  struct Case {
    float kph;
    float after;
  };
  const Case cases[] = {{99.9f, 99.9f}, {100.0f, 100.0f}, {100.5f, 100.0f}, {250.0f, 100.0f}};
  for (const Case& c : cases) {
    SetSpeedKph(c.kph);
    t.car->CapSpeed();
    EXPECT_NEAR(glm::length(t.vehicle.body->velocity()) * 3.6f, c.after, 1e-3) << c.kph;
  }
}

// The smallest forward speed in m/s whose speed in km/h is exactly 5 in float arithmetic.
float SpeedGivingExactlyFiveKph() {
  float v = 5.0f / 3.6f;
  // 5 / 3.6 is rounded, so multiplying back may miss 5. Stepping 64 floats down and then scanning
  // up makes the first hit the smallest in that window; -1 means no hit, which the caller asserts
  // against.
  for (int i = 0; i < 64; ++i, v = std::nextafter(v, 0.0f)) {}
  for (int i = 0; i < 128; ++i, v = std::nextafter(v, 10.0f))
    if (glm::length(Vec3(0, 0, v)) * 3.6f == 5.0f) return v;
  return -1;
}

TEST_F(DriveModel, FootBrakeBrakesAboveFiveAndReversesAtOrBelowIt) {
  struct Case {
    float speed_ms;
    float brake;    // expected brake torque per wheel
    float motor;    // expected motor torque per wheel
  };
  const float five = SpeedGivingExactlyFiveKph();
  ASSERT_GT(five, 0);
  const Case cases[] = {
      {five, 0, -500},                     // exactly 5: reverse
      {std::nextafter(five, 10.0f), 8000, 0},  // just above: brake
      {0, 0, -500},                        // standstill: reverse
  };
  for (const Case& c : cases) {
    t.vehicle.body->set_velocity({0, 0, c.speed_ms});
    t.car->CapSpeed();  // sets the unit
    // Clears the -500 left by the previous row, so the braking row reads only what ApplyDrive
    // wrote. Brake torque is not cleared: the standstill row follows 8000 and expects 0, so
    // reversing has to release the brakes.
    for (int i = 0; i < 4; ++i) t.wheel(i)->motor_torque = 0;
    t.car->ApplyDrive(0, 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(t.wheel(i)->brake_torque, c.brake) << c.speed_ms << " wheel " << i;
      EXPECT_FLOAT_EQ(t.wheel(i)->motor_torque, c.motor) << c.speed_ms << " wheel " << i;
    }
  }
}

TEST_F(DriveModel, PositiveFootBrakeInputDoesNothingAndHandbrakeLocksTheRear) {
  t.car->Move(0, 0, 1, 0.9f);
  EXPECT_EQ(t.car->BrakeInput, 0);
  EXPECT_FLOAT_EQ(t.wheel(2)->brake_torque, 0.9f * FLT_MAX);
  EXPECT_FLOAT_EQ(t.wheel(3)->brake_torque, 0.9f * FLT_MAX);
  t.car->Move(0, 0, 0, 1);
  EXPECT_EQ(t.wheel(2)->brake_torque, FLT_MAX);
}

TEST_F(DriveModel, FrontDriveKeepsEarlierBrakesWhileFourWheelDriveReleasesThem) {
  t.car->Move(0, 0, 0, 1);  // held
  t.car->Move(0, 1, 1, 0);  // accelerate from standstill
  EXPECT_EQ(t.wheel(2)->brake_torque, FLT_MAX);
  // Full torque is shared by the driven wheels: 2000 / 2 here, and 2000 / 4 = 500 once all four
  // drive.
  EXPECT_FLOAT_EQ(t.wheel(0)->motor_torque, 1000);
  t.car->m_CarDriveType = CarDriveType::FourWheelDrive;
  t.car->Move(0, 1, 1, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.wheel(i)->brake_torque, 0) << i;
    EXPECT_FLOAT_EQ(t.wheel(i)->motor_torque, 500) << i;
  }
}

TEST_F(DriveModel, GearsShiftOneBandPerStepAndOnlyWhenLeavingTheBandStrictly) {
  struct Case {
    int gear_before;
    float fraction;
    int gear_after;
  };
  // Gear n of five covers n/5 to (n+1)/5 of top speed, so gear 1 keeps both 0.2 and 0.4. Gear 3 at
  // 0.1 drops to 2, not 0, and gear 4 has nowhere higher to go.
  const Case cases[] = {{1, 0.4f, 1}, {1, 0.41f, 2}, {1, 0.2f, 1}, {1, 0.19f, 0},
                        {3, 0.1f, 2}, {0, 0.95f, 1}, {4, 1.0f, 4}};
  for (const Case& c : cases) {
    t.car->m_GearNum = c.gear_before;
    SetSpeedKph(c.fraction * t.car->m_Topspeed);
    t.car->CapSpeed();
    t.car->GearChanging();
    EXPECT_EQ(t.car->m_GearNum, c.gear_after) << c.gear_before << " at " << c.fraction;
  }
}

TEST_F(DriveModel, RevsStartEachGearAtItsLowEnd) {
  // These follow 1 - (1 - g/5)^2: gear 2 gives 1 - 0.6^2 = 0.64.
  const float low[] = {0, 0.36f, 0.64f, 0.84f, 0.96f};
  for (int g = 0; g < 5; ++g) {
    t.car->m_GearNum = g;
    // A factor left from the previous gear would lift the revs off the low end.
    t.car->m_GearFactor = 0;
    SetSpeedKph(g / 5.0f * t.car->m_Topspeed);
    t.car->CapSpeed();
    t.car->CalculateRevs();
    EXPECT_NEAR(t.car->Revs, low[g], 1e-3) << g;
  }
}

// Four driven wheels at 10 * 0.5 each add 20 per call, which takes 1900 to 1920.
TEST_F(DriveModel, TractionControlMovesTorqueByTenTimesItsStrengthPerDrivenWheel) {
  t.car->m_CarDriveType = CarDriveType::FourWheelDrive;
  t.car->m_TractionControl = 0.5f;
  t.car->m_CurrentTorque = 1900;
  t.car->TractionControl();  // at rest: no slip, so every wheel raises it by 5
  EXPECT_FLOAT_EQ(t.car->m_CurrentTorque, 1920);
  t.car->m_CurrentTorque = 1995;
  t.car->TractionControl();
  EXPECT_FLOAT_EQ(t.car->m_CurrentTorque, 2000);  // capped at full torque
  t.car->AdjustTorque(0.5f);                       // a spinning wheel cuts it
  EXPECT_FLOAT_EQ(t.car->m_CurrentTorque, 1995);
  t.car->m_TractionControl = 0;
  t.car->m_CurrentTorque = 100;
  t.car->TractionControl();
  EXPECT_FLOAT_EQ(t.car->m_CurrentTorque, 100);  // without traction control it never rises
}

TEST_F(DriveModel, SteerHelpIsSkippedWithAWheelInTheAir) {
  t.car->m_SteerHelper = 1;
  // Lets the wheels settle on the floor, since the help needs all of them touching.
  ctx.Simulate(10);
  t.car->SteerHelper();
  float settled = t.car->m_OldRotation;
  EXPECT_NEAR(settled, t.vehicle.object->transform().euler_angles().y, 1e-3);
  // Lift the truck: its wheels leave the ground and the help stops updating.
  t.vehicle.object->transform().set_position({0, 20, 0});
  // The new yaw makes an unwanted update visible, as m_OldRotation would move away from its
  // settled value.
  t.vehicle.object->transform().set_euler_angles({0, 5, 0});
  ctx.Simulate(2);
  t.car->SteerHelper();
  EXPECT_EQ(t.car->m_OldRotation, settled);
}

TEST_F(DriveModel, FullThrottleReachesAPlausibleSpeedAndTheBrakesStopIt) {
  t.car->m_CarDriveType = CarDriveType::FourWheelDrive;
  t.car->m_FullTorqueOverAllWheels = 6000;
  // Start-up already derived the current torque from 2000, so it has to be raised together with
  // the full torque.
  t.car->m_CurrentTorque = 6000;
  for (int i = 0; i < 500; ++i) {  // 10 s
    t.car->Move(0, 1, 1, 0);
    ctx.Simulate(1);
  }
  float top = t.car->CurrentSpeed();
  EXPECT_GT(top, 40);
  EXPECT_LE(top, 101.0);  // capped at each Move; a step may add a little before the next
  // At 5 km/h and below the same pedal asks for reverse, so the loop also stops after 500 steps
  // and the check allows 5.5; the handbrake then does the final hold.
  for (int i = 0; i < 500 && t.car->CurrentSpeed() > 0.5f; ++i) {
    t.car->Move(0, -1, -1, 0);
    ctx.Simulate(1);
  }
  EXPECT_LT(t.car->CurrentSpeed(), 5.5f);
  for (int i = 0; i < 100; ++i) {
    t.car->Move(0, 0, 0, 1);  // the handbrake holds it
    ctx.Simulate(1);
  }
  EXPECT_LT(t.car->CurrentSpeed(), 1.0f);
  EXPECT_TRUE(std::isfinite(t.vehicle.body->position().x));
}

}  // namespace
}  // namespace vehicles::testing
