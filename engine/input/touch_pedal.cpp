/*
 * Holds a virtual axis and an optional virtual button while pointers rest on the widget. pointers_
 * gathers the pointers as bits, and both controls are let go only when no bit is left. An empty
 * name leaves its handle at -1, which VirtualInput ignores, so the calls here need no checks.
 */
#include "engine/input/touch_pedal.h"

namespace engine::input {

void TouchPedal::Reflect(TypeBuilder<TouchPedal>& t) {
  t.Field("axis_name", &TouchPedal::axis_name);
  t.Field("value", &TouchPedal::value);
  t.Field("button_name", &TouchPedal::button_name);
  t.Property("held", &TouchPedal::held);
}

uint32_t TouchPedal::Bit(int pointer_id) {
  // Keeps the shift within 0..31, since shifting a 32-bit value further is undefined.
  return 1u << static_cast<unsigned>(pointer_id < 0 ? 0 : pointer_id % 32);
}

void TouchPedal::OnEnable() {
  pointers_ = 0;
  if (!axis_name.empty()) axis_ = VirtualInput::Of(engine()).AddControl(axis_name);
  if (!button_name.empty()) button_ = VirtualInput::Of(engine()).AddControl(button_name, true);
}

void TouchPedal::OnDisable() {
  VirtualInput::Of(engine()).RemoveControl(axis_);
  VirtualInput::Of(engine()).RemoveControl(button_);
  axis_ = button_ = -1;
  pointers_ = 0;
}

void TouchPedal::OnPointerDown(const ui::PointerEvent& e) {
  pointers_ |= Bit(e.pointer_id);
  VirtualInput::Of(engine()).Hold(axis_, value);
  VirtualInput::Of(engine()).Hold(button_);
}

void TouchPedal::OnPointerUp(const ui::PointerEvent& e) {
  pointers_ &= ~Bit(e.pointer_id);
  if (pointers_) return;
  VirtualInput::Of(engine()).Release(axis_);
  VirtualInput::Of(engine()).Release(button_);
}

}  // namespace engine::input
