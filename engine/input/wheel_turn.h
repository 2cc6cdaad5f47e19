// WheelTurn: the geometry and spring of an on-screen steering wheel, apart from any widget.
//
// A drag turns the wheel by the angle the pointer sweeps round the wheel's centre, measured
// from where the drag started and accumulated across the +-180 degree seam, so several
// small moves add up to a full turn and beyond. The turn stops at +-max_turn. Positions are
// screen pixels with y down, so a clockwise sweep on screen is a positive turn (steer
// right). Released, the wheel springs back to 0 at return_speed degrees per second.
// Plain value type; any thread.
#pragma once

#include "engine/core/math.h"

namespace engine::input {

struct WheelSettings {
  float max_turn = 200.0f;      // degrees either way
  float sensitivity = 1.0f;     // X = turn / max_turn * sensitivity, clamped to -1..1
  float return_speed = 400.0f;  // degrees per second back to centre when released
};

class WheelTurn {
 public:
  // Pointer positions this close to the centre give no usable angle and are skipped.
  static constexpr float kDeadRadius = 4.0f;

  // Starts a drag at `point`; the wheel keeps the turn it already has.
  void Grab(Vec2 centre, Vec2 point);
  // Follows the dragging pointer.
  void Drag(Vec2 centre, Vec2 point, const WheelSettings& settings);
  void Release() { held_ = false; }
  // Sets the turn that gives `x` (a script holding the wheel); counts as held.
  void HoldAt(float x, const WheelSettings& settings);
  // Springs back toward 0 when not held; `dt` seconds.
  void Step(float dt, const WheelSettings& settings);

  float turn() const { return turn_; }  // degrees, + = clockwise on screen
  float X(const WheelSettings& settings) const;
  bool held() const { return held_; }

 private:
  float turn_ = 0;
  float last_angle_ = 0;
  bool has_angle_ = false;  // last_angle_ is valid (the pointer was off the centre)
  bool held_ = false;
};

}  // namespace engine::input
