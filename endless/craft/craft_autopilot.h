// CraftAutopilot: a bot that flies the endless-run craft through the player's own
// "Horizontal" input, as a decent player would: every frame it reads the obstacles ahead
// (the physics world's bounding boxes), scores lanes to either side by how long the craft
// could fly in each before hitting something, steering there as the craft really steers,
// and steers for the best one. A lane that flies clear of every obstacle and passes through
// a power-up on the way scores a little more, so the bot picks up what it can reach safely.
// Scenarios, the content check and the benchmarks play runs with it ("autopilot on" in the endless
// scene, or --autopilot).
//
// It does nothing while the scene has no flying craft. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/automation/autopilot.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/physics/physics_types.h"

namespace endless {

class PlayerControl;

class CraftAutopilot : public engine::EngineSystem, public engine::automation::Pilot {
 public:
  // What the lane scoring sees of one frame, all relative to the craft (at x = 0, z = 0).
  struct LaneView {
    float speed = 0;         // forward speed of the floor
    float steer = 0;         // the craft's sideways speed now
    float steer_speed = 0;   // sideways speed at full input (power-ups included)
    float response = 10;     // per second: how fast the sideways speed follows the input
    float clearance = 0.5f;  // the craft's probe radius plus a safety margin
    float probe = 0.5f;      // the craft's probe radius alone (what a pick-up needs)
    float horizon = 3;       // seconds looked ahead
    std::vector<engine::physics::ColliderBounds> obstacles;
    std::vector<engine::physics::ColliderBounds> powerups;  // on the "Powerup" layer

    // When each box meets the craft and where it stands, worked out once for every offset
    // scored (Prepare, after the fields above are filled; without it each query works them
    // out again).
    struct Pass {
      float t0, t1;      // seconds: the box's near and far edge reach the craft
      float lag0, lag1;  // the steering lag's share of the way at t0 and t1
      float lo, hi;      // sideways extent, grown by the radius that counts
    };
    std::vector<Pass> obstacle_passes, powerup_passes;
    bool prepared = false;
    void Prepare();
  };

  // Widest sideways offset (units) the bot considers, either way.
  static constexpr float kReach = 40;
  // Spacing of the offsets it scores.
  static constexpr float kLaneStep = 0.5f;

  bool engaged() const { return engaged_; }
  // The offset it steers for now (relative to the craft).
  float target() const { return target_; }

  // Seconds the craft flies before a hit when it steers for `offset` at once (view.horizon
  // when nothing is in the way), less small costs for steering far and for changing plans.
  // Every preference of the bot lives here.
  float ScoreLane(const LaneView& view, float offset) const;
  // Where the craft is (sideways, relative to now) `t` seconds after it starts steering for
  // `offset`.
  static float SidewaysAt(const LaneView& view, float offset, float t);
  // Seconds until the first obstacle meets the craft on the way to `offset`; a large value
  // when none does within the horizon.
  static float TimeToHit(const LaneView& view, float offset);
  // Seconds until the craft on the way to `offset` first meets a power-up; a large value when
  // it meets none within the horizon.
  static float TimeToPowerup(const LaneView& view, float offset);

  // Pilot.
  std::string CheckOptions(const std::vector<std::string>& options) const override;
  void Engage(const std::vector<std::string>& options) override;
  void Disengage() override;

  // EngineSystem: steers before the frame's updates read the input.
  void BeginFrame(engine::Engine& engine) override;
  // A new scene may bring a craft: the next frame looks for it again.
  void OnSceneLoaded(engine::Engine& engine, engine::Scene& scene) override;

 private:
  void Release();
  PlayerControl* FindCraft(engine::Engine& engine);

  bool engaged_ = false;
  engine::Engine* holding_ = nullptr;  // the engine whose axis it holds
  float target_ = 0;
  engine::Ref<PlayerControl> craft_;
  // The current scene was searched for a craft (a scene without one, such as a race with
  // the autopilot engaged, is not searched again every frame).
  bool searched_ = false;
  LaneView view_;  // kept between frames for its buffers
};

}  // namespace endless
