#include "endless/craft/craft_autopilot.h"

#include <algorithm>
#include <cmath>

#include "endless/craft/player_control.h"
#include "endless/effects/slide_motion.h"
#include "engine/core/layers.h"
#include "engine/input/virtual_input.h"
#include "engine/physics/physics_world.h"

namespace endless {
namespace {
constexpr const char* kAxis = "Horizontal";
constexpr float kMargin = 1.4f;        // units kept clear of an obstacle beyond the probe
constexpr float kLookSeconds = 3.0f;   // how far ahead a player reads the floor
constexpr float kFarCost = 0.004f;     // seconds of score per unit of sideways travel
constexpr float kChangeCost = 0.004f;  // seconds per unit away from the current plan
constexpr float kNoHit = 1e9f;
// Plans as if the floor came 20 % faster than it does: a path that only just clears an
// obstacle at the present speed fails when a speed boost or increaser comes mid-manoeuvre.
constexpr float kSpeedCaution = 1.2f;
// Seconds of score for a clear lane that picks up a power-up: more than steering across the
// whole reach costs, less than any lane that flies clear is worth over one that does not.
constexpr float kPowerupBonus = 0.4f;

using Pass = CraftAutopilot::LaneView::Pass;

// The lag's share of the way after t seconds: (1 - e^(-k t)) / k.
float Lag(const CraftAutopilot::LaneView& view, float t) {
  const float k = std::max(view.response, 1e-3f);
  return (1 - std::exp(-k * t)) / k;
}

// Where `b`, grown by `r`, meets the craft; false when it is behind or beyond the horizon.
bool MakePass(const CraftAutopilot::LaneView& view, const engine::physics::ColliderBounds& b,
              float r, Pass& p) {
  p.t0 = std::max(0.0f, (b.min.z - r) / view.speed);
  p.t1 = (b.max.z + r) / view.speed;
  if (p.t1 < 0 || p.t0 > view.horizon) return false;
  p.lag0 = Lag(view, p.t0);
  p.lag1 = Lag(view, p.t1);
  p.lo = b.min.x - r;
  p.hi = b.max.x + r;
  return true;
}

// Sideways position on the way to `offset` after t seconds whose lag share is `lag`.
float SidewaysWith(const CraftAutopilot::LaneView& view, float offset, float t, float lag) {
  // Full input toward the offset: the sideways speed follows the input with the craft's lag
  // (first order, rate `response`), starting from the speed it has now.
  const float dir = offset > 0 ? 1.0f : offset < 0 ? -1.0f : 0.0f;
  const float u = dir * view.steer_speed;
  const float x = u * t + (view.steer - u) * lag;
  // Once there it stays (the real craft eases in; the margin covers the overshoot).
  return dir > 0 ? std::min(x, offset) : dir < 0 ? std::max(x, offset) : x;
}

// Seconds until the path to `offset` first overlaps one of the passes.
float FirstOverlap(const CraftAutopilot::LaneView& view, float offset,
                   const std::vector<Pass>& passes) {
  float first = kNoHit;
  for (const Pass& p : passes) {
    if (p.t0 >= first) continue;
    // The path is monotone over the box's pass: its ends bound where the craft is.
    const float x0 = SidewaysWith(view, offset, p.t0, p.lag0);
    const float x1 = SidewaysWith(view, offset, p.t1, p.lag1);
    if (std::max(x0, x1) >= p.lo && std::min(x0, x1) <= p.hi) first = p.t0;
  }
  return first;
}

// The same for boxes not prepared.
float FirstOverlap(const CraftAutopilot::LaneView& view, float offset,
                   const std::vector<engine::physics::ColliderBounds>& boxes, float r) {
  if (!(view.speed > 0)) return kNoHit;
  std::vector<Pass> passes;
  Pass p;
  for (const engine::physics::ColliderBounds& b : boxes)
    if (MakePass(view, b, r, p)) passes.push_back(p);
  return FirstOverlap(view, offset, passes);
}

// Grows `b` to everything its object's SlideMotion (on it or its parent) sweeps.
void WidenBySweep(engine::physics::ColliderBounds& b) {
  for (engine::GameObject* o = b.game_object; o;) {
    if (const SlideMotion* slide = o->GetComponent<SlideMotion>()) {
      const engine::Transform& t = o->transform();
      const engine::Vec3 scale = t.parent() ? t.parent()->lossy_scale() : engine::Vec3(1);
      const engine::Vec3 now = t.local_position();
      const engine::Vec3 from = (slide->startPos - now) * scale;
      const engine::Vec3 to = (slide->startPos + slide->offset - now) * scale;
      b.min += glm::min(glm::min(from, to), engine::Vec3(0));
      b.max += glm::max(glm::max(from, to), engine::Vec3(0));
      return;
    }
    engine::Transform* parent = o->transform().parent();
    o = parent && o == b.game_object ? parent->game_object() : nullptr;
  }
}

}  // namespace

void CraftAutopilot::LaneView::Prepare() {
  obstacle_passes.clear();
  powerup_passes.clear();
  prepared = speed > 0;
  if (!prepared) return;
  Pass p;
  for (const engine::physics::ColliderBounds& b : obstacles)
    if (MakePass(*this, b, clearance, p)) obstacle_passes.push_back(p);
  for (const engine::physics::ColliderBounds& b : powerups)
    if (MakePass(*this, b, probe, p)) powerup_passes.push_back(p);
}

float CraftAutopilot::SidewaysAt(const LaneView& view, float offset, float t) {
  return SidewaysWith(view, offset, t, Lag(view, t));
}

float CraftAutopilot::TimeToHit(const LaneView& view, float offset) {
  return view.prepared ? FirstOverlap(view, offset, view.obstacle_passes)
                       : FirstOverlap(view, offset, view.obstacles, view.clearance);
}

float CraftAutopilot::TimeToPowerup(const LaneView& view, float offset) {
  return view.prepared ? FirstOverlap(view, offset, view.powerup_passes)
                       : FirstOverlap(view, offset, view.powerups, view.probe);
}

float CraftAutopilot::ScoreLane(const LaneView& view, float offset) const {
  const float hit = std::min(TimeToHit(view, offset), view.horizon);
  // Only a lane that stays clear for the whole look ahead is safe enough to detour for.
  const bool safe = hit >= view.horizon;
  const float bonus = safe && TimeToPowerup(view, offset) < view.horizon ? kPowerupBonus : 0;
  return hit + bonus - kFarCost * std::abs(offset) - kChangeCost * std::abs(offset - target_);
}

std::string CraftAutopilot::CheckOptions(const std::vector<std::string>& options) const {
  return options.empty() ? "" : "nothing after on";
}

void CraftAutopilot::Engage(const std::vector<std::string>&) {
  engaged_ = true;
  target_ = 0;
  searched_ = false;
}

void CraftAutopilot::Disengage() {
  engaged_ = false;
  Release();
}

void CraftAutopilot::Release() {
  if (!holding_) return;
  engine::input::VirtualInput::Of(*holding_).ReleaseScriptAxis(kAxis);
  holding_ = nullptr;
}

PlayerControl* CraftAutopilot::FindCraft(engine::Engine& engine) {
  if (PlayerControl* c = craft_.get()) return c;
  if (searched_) return nullptr;
  searched_ = true;
  craft_ = engine.FindObjectOfType<PlayerControl>(/*include_inactive=*/true);
  return craft_.get();
}

void CraftAutopilot::OnSceneLoaded(engine::Engine&, engine::Scene&) {
  searched_ = false;
}

void CraftAutopilot::BeginFrame(engine::Engine& engine) {
  if (!engaged_) return;
  PlayerControl* craft = FindCraft(engine);
  engine::physics::PhysicsWorld* world = engine::physics::PhysicsWorld::Of(engine);
  if (!craft || !world || !craft->game_object()->active_in_hierarchy() || craft->crashed) {
    target_ = 0;
    return Release();
  }
  LaneView& v = view_;
  v.speed = craft->speed * craft->speedMultiplier * kSpeedCaution;
  v.steer = craft->steer;
  v.steer_speed = craft->steerSpeed * ((craft->speedMultiplier + 1) / 2);
  v.response = craft->tiltSpeed;
  v.clearance = craft->collisionRadius + kMargin;
  v.probe = craft->collisionRadius;
  v.horizon = kLookSeconds;
  const engine::Vec3 at = craft->transform()->position();
  const float ahead = std::max(v.speed * kLookSeconds, 10.0f);
  const engine::Vec3 lo(at.x - kReach - 8, at.y - 2, at.z - 4);
  const engine::Vec3 hi(at.x + kReach + 8, at.y + 2, at.z + ahead);
  const int powerup = engine::layers::FromName("Powerup");
  const uint32_t pick = engine::layers::Mask(powerup);
  world->OverlapBounds(lo, hi, engine::physics::kAllLayers & ~pick, v.obstacles);
  if (pick) world->OverlapBounds(lo, hi, pick, v.powerups);
  for (auto* list : {&v.obstacles, &v.powerups})
    for (engine::physics::ColliderBounds& b : *list) {
      b.min -= at;
      b.max -= at;
    }
  // A player sees a slider go to and fro: its whole sweep counts, not where it is now.
  for (engine::physics::ColliderBounds& b : v.obstacles) WidenBySweep(b);
  v.Prepare();

  float best = target_, best_score = ScoreLane(v, target_);
  for (float o = -kReach; o <= kReach; o += kLaneStep) {
    const float s = ScoreLane(v, o);
    if (s > best_score) best = o, best_score = s;
  }
  target_ = best;
  // Aim so that the sideways speed dies out on the target: what the craft still drifts at
  // its current sideways speed is steer / response.
  const float drift = v.steer / std::max(v.response, 1e-3f);
  const float input = std::clamp((best - drift) * 1.5f, -1.0f, 1.0f);
  engine::input::VirtualInput::Of(engine).HoldScriptAxis(kAxis, input);
  holding_ = &engine;
  // The floor moves by the craft's sideways speed: the plan moves with it next frame.
  target_ -= v.steer * engine.time().delta_time();
}

}  // namespace endless
