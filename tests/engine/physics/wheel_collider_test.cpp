/*
 * Runs a four-wheeled test vehicle through simulated time and checks its wheels' contact, slip,
 * load and rpm, along with the friction curve that turns slip into grip. Torques and steering are
 * set first, Simulate then applies them, and the results are read from the body and wheels
 * afterwards. The vehicle starts slightly above its ride height, so most tests step the world
 * before they measure. Extreme and non-finite torques are fed in as well, to see that they never
 * reach the vehicle's state.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/physics/testing/physics_test_context.h"

namespace engine::physics {
namespace {

using testing::BuildTestVehicle;
using testing::PhysicsTestContext;
using testing::TestVehicle;
using testing::TestVehicleSpec;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The result of GetGroundHit is ignored on purpose: a wheel in the air gets a zeroed hit, which
// passes as finite.
bool VehicleFinite(const TestVehicle& v) {
  if (!Finite(v.object->transform().position()) || !Finite(v.body->velocity()) ||
      !Finite(v.body->angular_velocity()))
    return false;
  for (WheelCollider* w : v.wheels) {
    WheelHit h;
    w->GetGroundHit(h);
    if (!std::isfinite(w->rpm()) || !std::isfinite(h.forward_slip) ||
        !std::isfinite(h.sideways_slip) || !std::isfinite(h.force))
      return false;
  }
  return true;
}

TEST(WheelFrictionCurve, RisesToTheExtremumThenSettlesOnTheAsymptote) {
  // Stiffness scales both values: the peak is 1.0 * 2 = 2 at slip 0.2, and the tail is 0.5 * 2 = 1
  // from slip 0.6 on. The sign of the slip does not matter.
  WheelFrictionCurve c{0.2f, 1.0f, 0.6f, 0.5f, 2.0f};
  EXPECT_FLOAT_EQ(c.Evaluate(0), 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.2f), 2.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(-0.2f), 2.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.6f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(5.0f), 1.0f);
  EXPECT_GT(c.Evaluate(0.1f), 0.0f);
  EXPECT_LT(c.Evaluate(0.1f), 2.0f);
  EXPECT_GT(c.Evaluate(0.3f), c.Evaluate(0.5f));
}

TEST(WheelFrictionCurve, LoadsFromASettingsMapAndRefusesUnknownKeys) {
  DirectResolveContext ctx;
  std::string expected;
  WheelFrictionCurve c;
  Value good(Value::Map{{"extremumSlip", 0.3}, {"stiffness", 2}});
  ASSERT_TRUE(FieldCodec<WheelFrictionCurve>::Assign(c, good, ctx, expected));
  EXPECT_FLOAT_EQ(c.extremum_slip, 0.3f);
  EXPECT_FLOAT_EQ(c.stiffness, 2.0f);
  EXPECT_FLOAT_EQ(c.asymptote_slip, 0.8f);  // untouched
  // One good key beside an unknown one: the assignment must be all or nothing, so 0.5 may not get
  // through.
  Value bad(Value::Map{{"extremumSlip", 0.5}, {"grip", 1}});
  EXPECT_FALSE(FieldCodec<WheelFrictionCurve>::Assign(c, bad, ctx, expected));
  EXPECT_NE(expected.find("grip"), std::string::npos);
  EXPECT_FLOAT_EQ(c.extremum_slip, 0.3f);  // unchanged on failure
}

struct VehicleScene : ::testing::Test {
  void SetUp() override {
    ctx.CreateFloor(0, 2000);
    car = BuildTestVehicle(ctx.engine(), Vec3(0, testing::TestVehicleRideHeight() + 0.05f, 0));
  }
  PhysicsTestContext ctx;
  TestVehicle car;
};

TEST_F(VehicleScene, AtRestDoesNotCreepAndSitsAtTheTargetPosition) {
  ctx.Simulate(150);  // settle
  Vec3 start = car.object->transform().position();
  for (WheelCollider* w : car.wheels) {
    EXPECT_TRUE(w->is_grounded());
    EXPECT_NEAR(w->compression(), w->target_position, 0.05f);
    // The 4 t rest evenly on four wheels, 1000 kg each, which is also where the expected load of
    // 9810 N comes from.
    EXPECT_NEAR(w->sprung_mass(), 1000.0f, 1.0f);
    WheelHit h;
    ASSERT_TRUE(w->GetGroundHit(h));
    EXPECT_NEAR(h.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(h.force, 1000.0f * 9.81f, 500.0f);
    EXPECT_LT(std::abs(h.forward_slip), 0.01f);
    EXPECT_LT(std::abs(h.sideways_slip), 0.01f);
  }
  // A minute at 0.02 s a step. Even a creep of 0.2 mm/s would add up to 12 mm and fail the check.
  ctx.Simulate(3000);
  Vec3 end = car.object->transform().position();
  EXPECT_LT(glm::length(end - start), 0.01f);
  EXPECT_TRUE(VehicleFinite(car));
}

TEST_F(VehicleScene, FullTorqueAcceleratesAndTheBrakesStopIt) {
  ctx.Simulate(50);
  // 1500 N·m on each wheel: 12 kN of drive on 4 t, within the tyres' grip.
  float prev = 0, max_slip = 0;
  bool monotonic = true;
  for (int i = 0; i < 750; ++i) {  // 15 s
    car.Drive(1500, 0);
    ctx.Simulate(1);
    float v = car.ForwardSpeed();
    // Compared with the step before, so a small dip from the solver passes but a real loss of
    // speed does not.
    if (v < prev - 0.05f) monotonic = false;
    prev = v;
    for (WheelCollider* w : car.wheels) {
      WheelHit h;
      w->GetGroundHit(h);
      max_slip = std::max(max_slip, std::abs(h.forward_slip));
    }
  }
  EXPECT_TRUE(monotonic);
  // Below the extremum more slip still brings more grip, so the wheels hold; beyond it they would
  // run away.
  EXPECT_LT(max_slip, car.wheels[0]->forward_friction.extremum_slip);
  EXPECT_NEAR(prev, 3.0f * 15, 0.15f * 45);  // a = F / m, less the bearings' drag
  for (WheelCollider* w : car.wheels) {
    // Speed over radius is the rolling rate in rad/s, and 60 / 2π turns it into rpm: 45 m/s on a
    // 0.5 m wheel is 90 rad/s, about 859 rpm.
    float expect_rpm = prev / w->radius * 60 / 6.2831853f;
    EXPECT_NEAR(w->rpm(), expect_rpm, expect_rpm * 0.02f);
  }
  Vec3 at_brake = car.object->transform().position();
  int steps = 0;
  // The step limit makes brakes that never stop the vehicle a failed check rather than an endless
  // loop.
  while (car.ForwardSpeed() > 0.01f && steps < 1500) {
    car.Drive(0, 6000);
    ctx.Simulate(1);
    ++steps;
  }
  EXPECT_LT(steps, 1500);
  // From 45 m/s, a stop at 1.1 g takes 45² / 21.6, about 94 m. A shorter one would mean more force
  // than the tyres can give.
  float distance = glm::length(car.object->transform().position() - at_brake);
  // No better than about 1 g of deceleration.
  EXPECT_GT(distance, prev * prev / (2 * 9.81f * 1.1f));
  ctx.Simulate(200);
  EXPECT_LT(std::abs(car.ForwardSpeed()), 0.05f);
}

TEST_F(VehicleScene, TorqueBeyondGripSpinsTheWheelsWithPositiveSlip) {
  ctx.Simulate(50);
  for (int i = 0; i < 100; ++i) {
    // On a 0.5 m wheel this asks for 40 kN at the rim, against a load of roughly 10 kN.
    car.Drive(20000, 0);
    ctx.Simulate(1);
  }
  for (WheelCollider* w : car.wheels) {
    WheelHit h;
    ASSERT_TRUE(w->GetGroundHit(h));
    EXPECT_GT(h.forward_slip, w->forward_friction.extremum_slip);
    EXPECT_GT(w->rpm(), car.ForwardSpeed() / w->radius * 60 / 6.2831853f);
  }
  EXPECT_GT(car.ForwardSpeed(), 5.0f);  // still pulls, at the sliding grip
  EXPECT_TRUE(VehicleFinite(car));
}

TEST_F(VehicleScene, HugeOrBrokenBrakeTorquesLockTheWheelsWithoutNaN) {
  ctx.Simulate(50);
  for (int i = 0; i < 200; ++i) {
    car.Drive(2500, 0);
    ctx.Simulate(1);
  }
  float v0 = car.ForwardSpeed();
  ASSERT_GT(v0, 5.0f);
  // Still a finite number, but doubling it overflows to infinity, and infinity minus infinity
  // gives NaN, so the solve has to lock the wheel without such arithmetic.
  car.Drive(0, FLT_MAX);
  ctx.Simulate(1);
  for (WheelCollider* w : car.wheels) {
    EXPECT_EQ(w->rpm(), 0.0f);
    WheelHit h;
    ASSERT_TRUE(w->GetGroundHit(h));
    // The rim stands still while the road passes at full speed, which counts as a slip of -1.
    EXPECT_NEAR(h.forward_slip, -1.0f, 0.05f);
  }
  EXPECT_TRUE(VehicleFinite(car));
  ctx.Simulate(300);
  EXPECT_LT(std::abs(car.ForwardSpeed()), 0.05f);
  EXPECT_TRUE(VehicleFinite(car));
  // Other broken inputs stay finite; releasing the brake unlocks.
  const float bad[] = {std::numeric_limits<float>::infinity(), -5000.0f,
                       std::numeric_limits<float>::quiet_NaN()};
  for (float b : bad) {
    for (WheelCollider* w : car.wheels) {
      w->brake_torque = b;
      w->motor_torque = std::numeric_limits<float>::quiet_NaN();
    }
    ctx.Simulate(20);
    EXPECT_TRUE(VehicleFinite(car)) << b;
  }
  // Good torques replace the broken ones, and the vehicle must pull away again, which it could not
  // do if a NaN had stayed in a wheel.
  car.Drive(2500, 0);
  ctx.Simulate(50);
  EXPECT_GT(car.ForwardSpeed(), 1.0f);
}

TEST_F(VehicleScene, AWheelInTheAirReportsNoContact) {
  ctx.Simulate(20);
  car.body->set_position(Vec3(0, 30, 0));
  car.Drive(500, 0);
  ctx.Simulate(1);
  for (WheelCollider* w : car.wheels) {
    EXPECT_FALSE(w->is_grounded());
    WheelHit h;
    // A stale value, to show that GetGroundHit clears the hit even when it returns false.
    h.force = 99;
    EXPECT_FALSE(w->GetGroundHit(h));
    EXPECT_EQ(h.normal, Vec3(0));
    EXPECT_EQ(h.forward_slip, 0.0f);
    EXPECT_EQ(h.sideways_slip, 0.0f);
    EXPECT_EQ(h.force, 0.0f);
    EXPECT_EQ(w->compression(), 0.0f);
    Vec3 pos;
    Quat rot;
    w->GetWorldPose(pos, rot);
    // With no load the wheel hangs a full suspension_distance below its mount, measured along the
    // mount's own up axis.
    Vec3 top = w->transform()->position();
    EXPECT_NEAR(glm::length(pos - (top - w->transform()->up() * w->suspension_distance)), 0, 1e-4f);
  }
  // A coasting wheel in the air never spins up.
  car.Drive(0, 0);
  float rpm = car.wheels[0]->rpm();
  ctx.Simulate(10);
  EXPECT_LE(car.wheels[0]->rpm(), rpm);
}

TEST_F(VehicleScene, SlipSignsFollowTheDrift) {
  ctx.Simulate(100);
  // 10 m/s forward and 2 m/s to the right, wheels rolling with the road.
  for (float side : {2.0f, -2.0f}) {
    car.body->set_velocity(Vec3(side, 0, 10));
    // Yaw left over from the pass before would add its own sideways motion at the wheel and could
    // hide the sign under test.
    car.body->set_angular_velocity(Vec3(0));
    ctx.Simulate(1);
    WheelHit h;
    ASSERT_TRUE(car.wheels[0]->GetGroundHit(h));
    // The tyres grip, so what is left after the solve is smaller than the drift put in but
    // keeps its sign.
    if (side > 0) EXPECT_GT(h.sideways_slip, 0.0f);
    else EXPECT_LT(h.sideways_slip, 0.0f);
    EXPECT_LT(std::abs(h.sideways_slip), 0.2f);
    ctx.Simulate(100);
  }
  // Positive steer at speed yaws the truck to the right (+Y rotation).
  car.body->set_velocity(Vec3(0, 0, 10));
  for (int i = 0; i < 25; ++i) {
    car.Drive(0, 0, 15);
    ctx.Simulate(1);
  }
  EXPECT_GT(car.body->angular_velocity().y, 0.1f);
  EXPECT_GT(car.object->transform().position().x, 0.0f);
}

TEST(WheelCollider, HeavyTruckDrivenTenMinutesOnAMeshStaysFinite) {
  PhysicsTestContext ctx;
  // Waves of at most 0.3 m, so the wheels keep crossing sloped triangles without being thrown off
  // the ground.
  ctx.CreateMeshFloor(64, 12.0f, [](float x, float z) {
    return 0.3f * std::sin(x * 0.05f) * std::cos(z * 0.04f);
  });
  TestVehicleSpec spec;
  spec.mass = 8000;
  spec.center_of_mass_y = -0.5f;
  TestVehicle car = BuildTestVehicle(ctx.engine(), Vec3(0, testing::TestVehicleRideHeight(spec) + 0.5f, 0), spec);
  bool finite = true;
  for (int i = 0; i < 30000 && finite; ++i) {  // 10 minutes
    // Circle with pulses of throttle and braking, so the truck stays on the floor.
    int phase = (i / 250) % 4;
    // Each phase lasts 250 steps, or 5 s: two of throttle, one coasting, one braking. Step 800
    // falls in phase 3 and brakes.
    float motor = phase < 2 ? 2000.0f : 0.0f;
    float brake = phase == 3 ? 8000.0f : 0.0f;
    car.Drive(motor, brake, 15.0f);
    ctx.Simulate(1);
    // Checking once a second is enough, since a NaN in the position stays there through later
    // steps.
    if (i % 50 == 0) finite = VehicleFinite(car);
  }
  EXPECT_TRUE(finite);
  Vec3 p = car.object->transform().position();
  EXPECT_LT(std::abs(p.x), 300.0f);  // still on the floor
  EXPECT_LT(std::abs(p.z), 300.0f);
  EXPECT_GT(p.y, 0.0f);  // still above the floor
  // The up axis has y = 0.5 at a tilt of 60 degrees, so anything less tilted passes.
  EXPECT_GT(car.object->transform().up().y, 0.5f);  // upright
}

}  // namespace
}  // namespace engine::physics
