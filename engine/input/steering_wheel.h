// SteeringWheel: the on-screen steering wheel. Dragged round its centre by a pointer (see
// wheel_turn.h for the geometry), it publishes its X axis (-1..1, + = steer right) under
// its registration name - `wheel_name`, or the object's name when empty - for
// VirtualInput::GetWheelAxis("SteeringWheel0"). Released, it springs back to centre.
//
// The centre is the middle of the object's RectTransform on screen. The image turns with
// the wheel: the object's local rotation about Z is set to -turn (clockwise on screen).
// When `axis_name` is set, the wheel also holds that virtual axis at X while it is turned.
// The spring runs on unscaled time, like every on-screen control, so it settles while the
// game is paused.
#pragma once

#include <string>

#include "engine/core/registry.h"
#include "engine/input/virtual_input.h"
#include "engine/input/wheel_turn.h"
#include "engine/ui/pointer_handler.h"

namespace engine::input {

class SteeringWheel : public Component, public ui::PointerHandler {
  ENGINE_COMPONENT(SteeringWheel)
 public:
  std::string wheel_name;  // "" = the object's name
  float max_turn = 200.0f;       // degrees
  float sensitivity = 1.0f;
  float return_speed = 400.0f;   // degrees per second
  std::string axis_name;         // "" = publish the wheel axis only

  float x() const { return turn_.X(settings()); }
  float turn() const { return turn_.turn(); }
  bool held() const { return turn_.held(); }
  // The name the wheel is registered under while enabled.
  const std::string& registered_name() const { return name_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnPointerDown(const ui::PointerEvent& e) override;
  void OnPointerDrag(const ui::PointerEvent& e) override;
  void OnPointerUp(const ui::PointerEvent& e) override;

 private:
  WheelSettings settings() const { return {max_turn, sensitivity, return_speed}; }
  Vec2 Centre();
  void Publish();

  WheelTurn turn_;
  std::string name_;
  VirtualInput::Handle wheel_ = -1;
  VirtualInput::Handle axis_ = -1;
  int pointer_ = -1;  // the pointer turning it; -1 when none
  bool script_held_ = false;
  bool warned_no_rect_ = false;
  float shown_turn_ = 0;  // the turn the image was last rotated to
};

}  // namespace engine::input
