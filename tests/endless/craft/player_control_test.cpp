/*
 * Steps the craft through the EndlessWorld fixture frame by frame and checks its steering, its
 * mobile input and the forward probe that finds obstacles and pick-ups. Tests place boxes straight
 * ahead with Box, run a frame or more and look at what the probe did. How far it reaches depends
 * on the craft's speed, so the box distances are chosen to fit the starting speed of 80.
 */
#include "endless/craft/player_control.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../level/level_fixture.h"
#include "endless/powerups/powerup_collectable.h"
#include "endless/powerups/register.h"
#include "engine/core/layers.h"
#include "engine/core/ref.h"
#include "engine/input/input_system.h"
#include "engine/input/virtual_input.h"
#include "engine/physics/collider.h"

namespace endless {
namespace {

using engine::input::VirtualInput;

class CraftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before Box adds a PowerupCollectable.
    powerups::RegisterComponents();
    craft_object = engine().CreateObject("Player");
    craft_object->transform().set_position({0, 1.5f, 0});
    craft = craft_object->AddComponent<PlayerControl>();
  }
  // A query-only box obstacle (or pick-up, on the "Powerup" layer) ahead of the craft.
  engine::GameObject* Box(float z, bool pickup = false) {
    engine::GameObject* o = engine().CreateObject(pickup ? "Pickup" : "Obstacle");
    o->transform().set_position({0, 1.5f, z});
    auto* box = o->AddComponent<engine::physics::BoxCollider>();
    box->size = {2, 2, 0.5f};
    box->set_query_only(true);
    if (pickup) {
      // The layer alone keeps the probe from treating the box as an obstacle; the component is
      // what gets collected.
      o->set_layer(engine::layers::FromName("Powerup"));
      o->AddComponent<PowerupCollectable>();
    }
    return o;
  }
  engine::Engine& engine() { return world.engine(); }

  testing::EndlessWorld world;
  engine::GameObject* craft_object = nullptr;
  PlayerControl* craft = nullptr;
};

TEST_F(CraftTest, FullInputForOneSecondSteersAtNearlySteerSpeedAndRollsIntoTheTurn) {
  VirtualInput::Of(engine()).HoldScriptAxis("Horizontal", 1);
  world.Run(60);
  // Each frame closes a sixth of the gap to 8, leaving 5/6 of it. After 60 frames about 0.00002 of
  // the gap remains, so steer is roughly 7.9999.
  const float expected = 8 * (1 - std::pow(5.0f / 6.0f, 60.0f));
  EXPECT_NEAR(craft->steer, expected, 1e-3f);
  EXPECT_GT(craft->steer, 7.99f);
  EXPECT_NEAR(craft->tilt, -30 * (1 - std::pow(5.0f / 6.0f, 60.0f)), 1e-3f);
  // The angle may come back as 330 where tilt is -30; the remainder by 360 treats the two as
  // equal.
  EXPECT_NEAR(std::remainder(craft_object->transform().euler_angles().z - craft->tilt, 360.0f), 0,
              1e-2f);
  // A speed multiplier of 2 steers half as much harder: 8 * (2 + 1) / 2.
  craft->speedMultiplier = 2;
  world.Run(120);
  EXPECT_NEAR(craft->steer, 12, 1e-2f);
}

TEST_F(CraftTest, MobileInputReadsTouchHalvesOrTheTilt) {
  engine::input::InputSystem input(engine());
  engine().AddSystem(&input);
  engine().screen().mobile = true;
  engine().screen().width = 800;
  craft->inputMode = MobileInputMode::Touch;
  world.Run(1);
  EXPECT_EQ(craft->GetSteerInput(), 0.0f);  // no finger
  struct Case {
    float x, input;
  };
  // The screen is 800 wide, so the halves meet at 400, and that column counts as right.
  for (Case c : {Case{399, -1}, Case{400, 1}, Case{10, -1}, Case{799, 1}}) {
    input.ScriptTouch({c.x, 240});
    world.Run(1);
    EXPECT_EQ(craft->GetSteerInput(), c.input) << c.x;
  }
  input.ScriptTouchEnd();
  craft->inputMode = MobileInputMode::Accelerometer;
  input.ScriptTilt(0.4f);  // unclamped: 4 x 0.4
  world.Run(1);
  EXPECT_NEAR(craft->GetSteerInput(), 1.6f, 1e-5f);
  // The input system is a local variable, so the engine has to let go of it before it is
  // destroyed.
  engine().RemoveSystem(&input);
}

TEST_F(CraftTest, AnObstacleAheadCrashesTheCraftOnce) {
  world.Run(1);
  engine::GameObject* wall = Box(1.5f);
  // Set to a nonzero value so that the zero expected below can only come from the crash.
  craft->steer = 3;
  world.Run(1);
  EXPECT_TRUE(craft->crashed);
  EXPECT_EQ(craft->steer, 0.0f);
  EXPECT_EQ(craft->Speed(), 0.0f);
  EXPECT_FALSE(craft_object->active_self());
  EXPECT_FALSE(wall->destroy_queued());
  // The next run starts at the starting speed whatever happened before.
  craft->speed = 300;
  // Reset also clears the crashed state, so Speed() reports 80 again instead of 0.
  craft->Reset();
  EXPECT_EQ(craft->speed, 80.0f);
  EXPECT_FALSE(craft->crashed);
  EXPECT_EQ(craft->Speed(), 80.0f);
}

TEST_F(CraftTest, TheProbeReachesOnlyWhatTheFloorBringsThisFrame) {
  world.Run(1);
  // 80 x 1.25 / 60 = 1.67 plus two radii from one radius behind: up to z = 2.17 + 0.25.
  Box(3.0f);
  // The box is 0.5 deep, so its near face is at 2.75, beyond the probe's reach of about 2.42.
  world.Run(1);
  EXPECT_FALSE(craft->crashed);
}

TEST_F(CraftTest, AnInvincibleCraftFliesThroughObstaclesButStillCollects) {
  craft->isInvincible = true;
  world.Run(1);
  engine::GameObject* wall = Box(1.0f);
  world.Run(3);
  EXPECT_FALSE(craft->crashed);
  // Clears the way, since the pick-up is placed at the same distance.
  wall->SetActive(false);
  // A Ref becomes empty once its object is destroyed, where a plain pointer would dangle.
  engine::Ref<engine::GameObject> pickup = Box(1.0f, true);
  world.Run(1);
  EXPECT_FALSE(pickup) << "a collected pick-up destroys itself";
}

TEST_F(CraftTest, APowerupInFrontOfAnObstacleIsCollectedBeforeTheCrash) {
  world.Run(1);
  engine::Ref<engine::GameObject> pickup = Box(0.9f, true);
  Box(1.6f);
  // The pick-up spans z 0.65 to 1.15 and the wall 1.35 to 1.85, both within reach. The frame deals
  // with the nearer one only, and the wall is met on the next.
  world.Run(1);
  EXPECT_FALSE(pickup) << "a collected pick-up destroys itself";
  EXPECT_FALSE(craft->crashed);
  world.Run(1);
  EXPECT_TRUE(craft->crashed);
}

TEST_F(CraftTest, APowerupLayerObjectWithoutAPickupIsPassedThrough) {
  world.Run(1);
  engine::GameObject* bare = Box(1.0f, true);
  // Leaves a box that has the layer but nothing to collect.
  engine().Destroy(bare->GetComponent<PowerupCollectable>());
  world.Run(2);
  EXPECT_FALSE(craft->crashed);
}

}  // namespace
}  // namespace endless
