// TouchPedal: an on-screen pedal (or any hold-to-act pad). While a pointer holds it, the
// virtual axis `axis_name` reads `value` (e.g. +1 accelerate, -1 brake on "Vertical") and the
// virtual button `button_name`, when set, is held. Sits on a UI widget; the UI's event
// system delivers the pointer. Releases when the last pointer on it lifts or it is disabled.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/registry.h"
#include "engine/input/virtual_input.h"
#include "engine/ui/pointer_handler.h"

namespace engine::input {

class TouchPedal : public Component, public ui::PointerHandler {
  ENGINE_COMPONENT(TouchPedal)
 public:
  std::string axis_name = "Vertical";
  float value = 1.0f;          // -1..1 while held
  std::string button_name;     // "" = no button

  bool held() const { return pointers_ != 0; }

  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(const ui::PointerEvent& e) override;
  void OnPointerUp(const ui::PointerEvent& e) override;

 private:
  static uint32_t Bit(int pointer_id);

  VirtualInput::Handle axis_ = -1;
  VirtualInput::Handle button_ = -1;
  uint32_t pointers_ = 0;  // pointers holding it, one bit each
};

}  // namespace engine::input
