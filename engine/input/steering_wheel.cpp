/*
 * Turns pointer drags and script holds into a steering value for VirtualInput, and rotates the
 * widget to match. Pointer events and Update change turn_ and then call Publish, which pushes the
 * result out to the wheel entry, the optional axis and the image. A script hold outranks the
 * pointer: while script_held_ is set, drags are ignored and lifting the pointer does not start the
 * spring.
 */
#include "engine/input/steering_wheel.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"

namespace engine::input {

void SteeringWheel::Reflect(TypeBuilder<SteeringWheel>& t) {
  t.Field("wheel_name", &SteeringWheel::wheel_name);
  t.Field("max_turn", &SteeringWheel::max_turn);
  t.Field("sensitivity", &SteeringWheel::sensitivity);
  t.Field("return_speed", &SteeringWheel::return_speed);
  t.Field("axis_name", &SteeringWheel::axis_name);
  t.Property("x", &SteeringWheel::x);
  t.Property("turn", &SteeringWheel::turn);
  t.Property("held", &SteeringWheel::held);
}

void SteeringWheel::OnEnable() {
  name_ = wheel_name.empty() ? game_object()->name() : wheel_name;
  wheel_ = VirtualInput::Of(engine()).AddWheel(name_);
  if (!axis_name.empty()) axis_ = VirtualInput::Of(engine()).AddControl(axis_name);
  turn_ = WheelTurn();
  // Reset together with the rotation below, because Publish rotates the image only when the turn
  // differs from shown_turn_.
  shown_turn_ = 0;
  transform()->set_local_rotation(Quat(1, 0, 0, 0));
  pointer_ = -1;
  script_held_ = false;
  Publish();
}

void SteeringWheel::OnDisable() {
  VirtualInput::Of(engine()).RemoveWheel(wheel_);
  VirtualInput::Of(engine()).RemoveControl(axis_);
  wheel_ = axis_ = -1;
  pointer_ = -1;
  turn_.Release();
}

void SteeringWheel::Update() {
  float script_x = 0;
  if (VirtualInput::Of(engine()).ScriptWheelHold(wheel_, script_x)) {
    turn_.HoldAt(script_x, settings());
    script_held_ = true;
  } else if (script_held_) {
    script_held_ = false;
    // A pointer still down keeps the wheel held after the script lets go. HoldAt dropped the drag
    // angle, so the next drag only records a new one and the wheel does not jump.
    if (pointer_ < 0) turn_.Release();
  }
  turn_.Step(engine().time().unscaled_delta_time(), settings());
  Publish();
}

Vec2 SteeringWheel::Centre() {
  if (auto* rect = GetComponent<ui::RectTransform>()) {
    Vec4 r = rect->screen_rect();
    return Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
  }
  if (!warned_no_rect_) {
    warned_no_rect_ = true;
    log::Error("input: SteeringWheel on " + game_object()->Path() +
               " has no RectTransform; it turns round the screen centre");
  }
  const Screen& s = engine().screen();
  return Vec2(s.width * 0.5f, s.height * 0.5f);
}

void SteeringWheel::OnPointerDown(const ui::PointerEvent& e) {
  if (pointer_ >= 0) return;  // one hand on the wheel at a time
  pointer_ = e.pointer_id;
  turn_.Grab(Centre(), e.position);
  Publish();
}

void SteeringWheel::OnPointerDrag(const ui::PointerEvent& e) {
  if (e.pointer_id != pointer_ || script_held_) return;
  turn_.Drag(Centre(), e.position, settings());
  Publish();  // at once, so readers this frame see the new turn
}

void SteeringWheel::OnPointerUp(const ui::PointerEvent& e) {
  if (e.pointer_id != pointer_) return;
  pointer_ = -1;
  if (!script_held_) turn_.Release();
  Publish();
}

void SteeringWheel::Publish() {
  float value = x();
  VirtualInput::Of(engine()).SetWheel(wheel_, value, turn_.held());
  if (axis_ >= 0) {
    // The axis stays held while the spring runs, so it follows the wheel back. At a turn of
    // exactly 0 it is released, and the name reads from other controls or the hardware again.
    if (turn_.held() || turn_.turn() != 0) {
      VirtualInput::Of(engine()).Hold(axis_, value);
    } else {
      VirtualInput::Of(engine()).Release(axis_);
    }
  }
  if (turn_.turn() != shown_turn_) {
    shown_turn_ = turn_.turn();
    transform()->set_local_rotation(math::AngleAxis(-shown_turn_, Vec3(0, 0, 1)));
  }
}

}  // namespace engine::input
