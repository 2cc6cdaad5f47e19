/*
 * Turns pointer positions into an accumulated, clamped angle, and that angle into X. Grab records
 * a starting angle, Drag adds the change since the last one, and Step unwinds the turn once
 * nothing holds it.
 */
#include "engine/input/wheel_turn.h"

#include <cmath>

#include "engine/input/input_math.h"

namespace engine::input {
namespace {

// Angle of `point` round `centre` in degrees; with y down it grows clockwise on screen.
bool PointerAngle(Vec2 centre, Vec2 point, float& degrees) {
  Vec2 d = point - centre;
  if (glm::length(d) < WheelTurn::kDeadRadius) return false;
  degrees = std::atan2(d.y, d.x) * math::kRadToDeg;
  return true;
}

}  // namespace

void WheelTurn::Grab(Vec2 centre, Vec2 point) {
  held_ = true;
  has_angle_ = PointerAngle(centre, point, last_angle_);
}

void WheelTurn::Drag(Vec2 centre, Vec2 point, const WheelSettings& settings) {
  if (!held_) return;
  float angle;
  if (!PointerAngle(centre, point, angle)) return;
  if (has_angle_) {
    float max_turn = std::fabs(settings.max_turn);
    // From 170 to -170 degrees the raw difference is -340, which wraps to a turn of 20. Clamping
    // each move drops the overshoot, so a reverse sweep at the limit acts at once.
    turn_ = math::Clamp(turn_ + WrapDegrees(angle - last_angle_), -max_turn, max_turn);
  }
  last_angle_ = angle;
  has_angle_ = true;
}

void WheelTurn::HoldAt(float x, const WheelSettings& settings) {
  held_ = true;
  has_angle_ = false;
  float max_turn = std::fabs(settings.max_turn);
  // Inverts X: x 0.5 with sensitivity 2 and max_turn 200 gives 50 degrees, and X then returns 50 /
  // 200 * 2 = 0.5.
  float t = settings.sensitivity != 0 ? x / settings.sensitivity * max_turn : 0.0f;
  turn_ = math::Clamp(t, -max_turn, max_turn);
}

void WheelTurn::Step(float dt, const WheelSettings& settings) {
  if (held_ || dt <= 0) return;
  turn_ = math::MoveTowards(turn_, 0.0f, std::fabs(settings.return_speed) * dt);
}

float WheelTurn::X(const WheelSettings& settings) const {
  if (settings.max_turn == 0) return 0.0f;
  return math::Clamp(turn_ / std::fabs(settings.max_turn) * settings.sensitivity, -1.0f, 1.0f);
}

}  // namespace engine::input
