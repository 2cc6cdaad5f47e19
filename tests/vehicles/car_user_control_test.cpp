/*
 * Tests of the two player input components, which read a steering wheel and named axes and pass
 * them to the truck's CarController. Inputs are scripted through VirtualInput, and FixedUpdate is
 * called by hand so that the effect can be read from the controller at once. CarUserControlmy
 * obeys candrive, while CarUserControl does not.
 */
#include <gtest/gtest.h>

#include "engine/input/input_system.h"
#include "engine/input/virtual_input.h"
#include "truck_fixture.h"
#include "vehicles/car_user_control.h"

namespace vehicles::testing {
namespace {

using engine::input::VirtualInput;
using engine::physics::testing::PhysicsTestContext;

class PlayerInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.CreateFloor(0, 500);
    t = MakeTruck(ctx);
    ctx.Simulate(1);  // the drive model starts up
  }
  PhysicsTestContext ctx;
  Truck t;
};

TEST_F(PlayerInput, HeldOnTheFullHandbrakeWhileItMayNotDrive) {
  auto* user = t.vehicle.object->AddComponent<CarUserControlmy>();
  t.car->candrive = false;
  VirtualInput::Of(ctx.engine()).HoldScriptAxis("Vertical", 1);
  VirtualInput::Of(ctx.engine()).HoldScriptWheel(CarUserControlmy::kWheelName, 0.5f);
  user->FixedUpdate();
  EXPECT_EQ(t.car->AccelInput, 0);
  EXPECT_EQ(t.car->m_SteerAngle, 0);
  EXPECT_EQ(t.wheel(2)->brake_torque, FLT_MAX);
  // The next step after the green light passes the inputs on.
  t.car->candrive = true;
  user->FixedUpdate();
  EXPECT_FLOAT_EQ(t.car->AccelInput, 1);
  // Half wheel lock gives 15 of the 30 degrees.
  EXPECT_FLOAT_EQ(t.car->m_SteerAngle, 0.5f * 30);
}

TEST_F(PlayerInput, WheelAndKeysAddUpAndTheDriveModelClampsTheSum) {
  auto* user = t.vehicle.object->AddComponent<CarUserControlmy>();
  engine::input::InputSystem input(ctx.engine());
  ctx.engine().AddSystem(&input);
  VirtualInput::Of(ctx.engine()).HoldScriptWheel(CarUserControlmy::kWheelName, 0.6f);
  input.ScriptKeyDown(engine::input::Key::kRight);
  // Half a second of frames, because the key axis ramps up instead of jumping to 1.
  for (int i = 0; i < 30; ++i) ctx.engine().Frame(1.0 / 60.0);  // the key axis settles at 1
  user->FixedUpdate();
  EXPECT_FLOAT_EQ(t.car->m_SteerAngle, 30);  // 0.6 + 1 clamps to full lock
  // The input system is a local and dies before the fixture's engine, so it must be unregistered
  // first.
  ctx.engine().RemoveSystem(&input);
}

TEST_F(PlayerInput, ThePedalAxisBrakesAndThePlainVariantIgnoresCandrive) {
  auto* plain = t.vehicle.object->AddComponent<CarUserControl>();
  t.car->candrive = false;
  VirtualInput::Of(ctx.engine()).HoldScriptAxis("Vertical", -0.6f);
  VirtualInput::Of(ctx.engine()).HoldScriptAxis("Horizontal", -1);
  plain->FixedUpdate();
  // A negative pedal value arrives as a positive brake amount.
  EXPECT_FLOAT_EQ(t.car->BrakeInput, 0.6f);
  EXPECT_FLOAT_EQ(t.car->m_SteerAngle, -30);
}

}  // namespace
}  // namespace vehicles::testing
