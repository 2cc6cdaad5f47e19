// The craft's autopilot detours for power-ups only along lanes that stay clear.
#include <gtest/gtest.h>

#include "endless/craft/craft_autopilot.h"

namespace endless {
namespace {

using Bounds = engine::physics::ColliderBounds;

Bounds Box(float x, float z, float half_width, float half_depth) {
  Bounds b;
  b.min = {x - half_width, 0, z - half_depth};
  b.max = {x + half_width, 2.4f, z + half_depth};
  return b;
}

CraftAutopilot::LaneView View() {
  CraftAutopilot::LaneView v;
  v.speed = 80;
  v.steer_speed = 8;
  v.response = 10;
  v.clearance = 1.4f;
  v.probe = 0.5f;
  v.horizon = 3;
  return v;
}

TEST(CraftAutopilotPowerups, ASafeDetourForAPowerUpBeatsFlyingStraight) {
  struct Case {
    const char* what;
    bool obstacle_on_the_way;  // a wall across the power-up's lane, behind it
    float powerup_x;
    bool detours;
  } cases[] = {
      {"clear lane to the side", false, 6, true},
      {"the lane hits a wall after the pick-up", true, 6, false},
      {"too far to reach in time", false, 38, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftAutopilot bot;
    CraftAutopilot::LaneView v = View();
    v.powerups.push_back(Box(c.powerup_x, 120, 1.8f, 1.8f));
    if (c.obstacle_on_the_way) v.obstacles.push_back(Box(c.powerup_x, 200, 3, 1));
    const float straight = bot.ScoreLane(v, 0);
    const float detour = bot.ScoreLane(v, c.powerup_x);
    EXPECT_EQ(detour > straight, c.detours) << detour << " against " << straight;
  }
}

TEST(CraftAutopilotPowerups, APowerUpNeverOutweighsACrash) {
  CraftAutopilot bot;
  CraftAutopilot::LaneView v = View();
  // A power-up straight ahead, a wall right behind it; an empty lane beside.
  v.powerups.push_back(Box(0, 100, 1.8f, 1.8f));
  v.obstacles.push_back(Box(0, 140, 4, 1));
  EXPECT_LT(bot.ScoreLane(v, 0), bot.ScoreLane(v, 10));
  EXPECT_LT(CraftAutopilot::TimeToPowerup(v, 0), CraftAutopilot::TimeToHit(v, 0));
}

}  // namespace
}  // namespace endless
