#include "endless/craft/craft_autopilot.h"

#include <gtest/gtest.h>

#include <string>

#include "../level/level_fixture.h"
#include "endless/craft/player_control.h"
#include "endless/level/constant_section.h"
#include "endless/level/level_manager.h"
#include "endless/level/section_sequence.h"

namespace endless {
namespace {

// A block whose wall across it (at z = +16) has one gap, `width` wide, centred at `gap`.
std::string WallWithGap(const std::string& name, float gap, float width) {
  const float a = gap - width / 2, b = gap + width / 2;  // gap edges, inside -32..32
  auto box = [](const std::string& n, float from, float to) {
    return "{\"name\": \"" + n + "\", \"position\": [" + std::to_string((from + to) / 2) +
           ", 2, 16], \"components\": [{\"type\": \"BoxCollider\", \"settings\": {\"size\": [" +
           std::to_string(to - from) + ", 4, 2], \"queryOnly\": true}}]}";
  };
  return "{\"name\": \"" + name + "\", \"children\": [" + box("left", -32, a) + ", " +
         box("right", b, 32) + "]}";
}

class CraftAutopilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject* level_object = engine().CreateDetached("LevelManager", nullptr, nullptr);
    level = level_object->AddComponent<LevelManager>();
    level->startSectionIndex = 1;
    auto* calm =
        engine().CreateDetached("calm", nullptr, level_object)->AddComponent<ConstantSection>();
    calm->block = world.Block("calm");
    calm->isInfinite = true;
    auto* walls =
        engine().CreateDetached("walls", nullptr, level_object)->AddComponent<SectionSequence>();
    // Rows: calm, gap on the left, calm, gap on the right, calm, ...
    walls->blockSequence = {world.Prefab("gap_right", WallWithGap("gap_right", 11, 7)), calm->block,
                            world.Prefab("gap_left", WallWithGap("gap_left", -4, 7)), calm->block};
    walls->rowsPerBlock = 1;
    walls->repeats = 1000;
    engine().Activate(level_object);
    engine::GameObject* craft_object = engine().CreateObject("Player");
    craft_object->transform().set_position({0, 2, 0});
    craft = craft_object->AddComponent<PlayerControl>();
    craft->speed = 50;
    world.Manager(GameState::Playing, craft);
    engine().AddSystem(&pilot);
    world.Run(1);
    level->StartGame();
  }
  void TearDown() override { engine().RemoveSystem(&pilot); }
  engine::Engine& engine() { return world.engine(); }

  testing::EndlessWorld world;
  CraftAutopilot pilot;
  LevelManager* level = nullptr;
  PlayerControl* craft = nullptr;
};

TEST_F(CraftAutopilotTest, ThreadsTheGapsOfEveryWall) {
  pilot.Engage({});
  for (int i = 0; i < 60 * 30 && !craft->crashed; ++i) world.Run(1);
  EXPECT_FALSE(craft->crashed) << level->totalDistance;
  EXPECT_GT(level->totalDistance, 50 * 29.0f);
}

TEST_F(CraftAutopilotTest, WithoutItTheCraftHitsTheFirstWall) {
  for (int i = 0; i < 60 * 5 && !craft->crashed; ++i) world.Run(1);
  EXPECT_TRUE(craft->crashed);
  EXPECT_LT(level->totalDistance, 64 + 16.0f);
}

TEST(CraftAutopilotLanes, TheTimeToAHitFollowsTheCraftsSteering) {
  CraftAutopilot::LaneView v;
  v.speed = 50;
  v.steer_speed = 8;
  v.response = 10;
  v.clearance = 1;
  // A box 3 wide, 50 ahead (one second), straight in front.
  engine::physics::ColliderBounds b;
  b.min = {-1.5f, 0, 50};
  b.max = {1.5f, 4, 52};
  v.obstacles = {b};
  EXPECT_NEAR(CraftAutopilot::TimeToHit(v, 0), 49.0f / 50, 1e-4);
  EXPECT_GT(CraftAutopilot::TimeToHit(v, 6), 100);  // reached 6 to the side before it
  EXPECT_NEAR(CraftAutopilot::TimeToHit(v, 2), 49.0f / 50, 1e-4);  // not far enough
  // A thin pole a fifth of a second ahead while sliding left at full speed: too late to
  // turn right round it, but keeping left clears it.
  v.steer = -8;
  v.clearance = 0.5f;
  b.min = {-0.5f, 0, 10};
  b.max = {0.5f, 4, 12};
  v.obstacles = {b};
  EXPECT_NEAR(CraftAutopilot::TimeToHit(v, 3), 9.5f / 50, 1e-4);
  EXPECT_GT(CraftAutopilot::TimeToHit(v, -4), 100);
}

}  // namespace
}  // namespace endless
