/*
 * Checks two components that read drive telemetry from a parent object: one switches brake lamps,
 * the other turns a steering wheel. The fixture puts a fake telemetry component on a truck, the
 * tests hang their objects below it, write a value and run a frame, then read the resulting active
 * flags or rotation.
 */
#include "engine/vehicle/brake_light.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/vehicle/register_components.h"
#include "engine/vehicle/steering_follower.h"
#include "fake_telemetry.h"

namespace engine::vehicle::testing {
namespace {

class TelemetryFollowers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    Registry::Global().Add<FakeTelemetry>();
    log::SetStderrEnabled(false);
    truck = engine.CreateObject("truck");
    telemetry = truck->AddComponent<FakeTelemetry>();
  }
  // The log switch is global, so it is turned back on for the tests that follow in the same
  // process.
  void TearDown() override { log::SetStderrEnabled(true); }
  void Frame() { engine.Frame(1.0 / 60); }

  Engine engine;
  GameObject* truck = nullptr;
  FakeTelemetry* telemetry = nullptr;
};

TEST_F(TelemetryFollowers, BrakeLampsAreLitExactlyWhileBraking) {
  GameObject* rear = engine.CreateObject("rear", truck);
  GameObject* lamp_l = engine.CreateObject("lamp_l", rear);
  GameObject* lamp_r = engine.CreateObject("lamp_r", rear);
  auto* light = rear->AddComponent<BrakeLight>();
  Frame();
  EXPECT_FALSE(lamp_l->active_self());  // off from the start
  // Even 0.01 lights the lamps, and a negative value counts as not braking. The list goes on and
  // off more than once, so a lamp that stays stuck in either state is caught.
  const struct {
    float brake;
    bool lit;
  } steps[] = {{0, false}, {0.01f, true}, {1, true}, {0.5f, true}, {0, false},
               {-0.2f, false}, {0.2f, true}, {0, false}};
  for (const auto& s : steps) {
    telemetry->brake = s.brake;
    Frame();
    EXPECT_EQ(lamp_l->active_self(), s.lit) << s.brake;
    EXPECT_EQ(lamp_r->active_self(), s.lit) << s.brake;
    EXPECT_EQ(light->lit(), s.lit) << s.brake;
  }
}

TEST_F(TelemetryFollowers, BrakeLightSwitchesTheReferencedObject) {
  GameObject* holder = engine.CreateObject("holder", truck);
  GameObject* keep = engine.CreateObject("keep", holder);  // its own child is left alone
  GameObject* lamps = engine.CreateObject("lamps", truck);
  auto* light = holder->AddComponent<BrakeLight>();
  // With an object set here the light switches that one in place of its own children, which is why
  // keep stays active throughout.
  light->lights = lamps;
  Frame();
  EXPECT_FALSE(lamps->active_self());
  telemetry->brake = 1;
  Frame();
  EXPECT_TRUE(lamps->active_self());
  EXPECT_TRUE(keep->active_self());
  telemetry->brake = 0;
  Frame();
  EXPECT_FALSE(lamps->active_self());
  EXPECT_TRUE(keep->active_self());
}

TEST_F(TelemetryFollowers, BrakeLightRefusesToSwitchItself) {
  GameObject* rear = engine.CreateObject("rear", truck);
  GameObject* lamp = engine.CreateObject("lamp", rear);
  auto* light = rear->AddComponent<BrakeLight>();
  light->lights = truck;  // would switch the light itself off for good
  Frame();
  EXPECT_TRUE(log::CaptureContains(
      "BrakeLight on truck/rear: lights may not be this object or a parent; switching its "
      "children"));
  telemetry->brake = 1;
  Frame();
  // The truck stays active, and lamp lights up because the component fell back to its own
  // children.
  EXPECT_TRUE(truck->active_self());
  EXPECT_TRUE(lamp->active_self());
}

TEST_F(TelemetryFollowers, SteeringWheelTurnsAboutItsAxisByTheSteerAngle) {
  GameObject* dash = engine.CreateObject("dash", truck);
  GameObject* wheel = engine.CreateObject("wheel", dash);
  wheel->transform().set_local_euler_angles(Vec3(-20, 0, 0));  // tilted column
  // The wheel's tilt is part of its rest pose, and the steering turn has to be added to it, not
  // replace it.
  const Quat rest = wheel->transform().local_rotation();
  auto* follower = dash->AddComponent<SteeringFollower>();
  follower->steering_wheel = &wheel->transform();
  follower->factor = 3;
  for (float steer : {0.0f, 10.0f, -25.0f}) {
    telemetry->steer = steer;
    Frame();
    // Removing the rest rotation leaves the turn in the wheel's own frame, free of the column's
    // tilt.
    Quat turn = glm::inverse(rest) * wheel->transform().local_rotation();
    // Steer 10 with factor 3 is a 30 degree turn: right.y becomes -0.5 and asin(0.5) gives 30
    // back. asin covers just -90 to 90 degrees, so steer times factor must stay within that; -25
    // gives -75.
    Vec3 right = turn * Vec3(1, 0, 0);
    // About local -Z: steering right (+) lowers the wheel's right side (clockwise).
    EXPECT_NEAR(std::asin(-right.y) * math::kRadToDeg, steer * 3, 1e-3f) << steer;
    // A turn purely about local Z keeps this vector in the XY plane; a z part would mean the wheel
    // wobbles.
    EXPECT_NEAR(right.z, 0, 1e-5f);
  }
}

}  // namespace
}  // namespace engine::vehicle::testing
