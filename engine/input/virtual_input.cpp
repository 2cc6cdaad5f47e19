#include "engine/input/virtual_input.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/input/input_system.h"

namespace engine::input {
namespace {

struct Control {
  std::string name;
  bool used = false;
  bool button = false;
  bool held = false;
  bool script = false;  // owned by the script feed, one per axis name
  float value = 0;
  uint64_t pressed_at = 0;
};

struct Wheel {
  std::string name;
  bool has_control = false;  // a wheel component is registered under the name
  float x = 0;
  bool held = false;
  bool script_held = false;
  float script_x = 0;
};

struct Tables {
  std::vector<Control> controls;
  std::vector<Wheel> wheels;  // entries persist so a script hold can precede the control
  uint64_t press_counter = 0;
};

Tables& T() {
  static Tables tables;
  return tables;
}

Control* ControlAt(VirtualInput::Handle h) {
  auto& c = T().controls;
  return h >= 0 && static_cast<size_t>(h) < c.size() && c[h].used ? &c[h] : nullptr;
}

Wheel* WheelAt(VirtualInput::Handle h) {
  auto& w = T().wheels;
  return h >= 0 && static_cast<size_t>(h) < w.size() && w[h].has_control ? &w[h] : nullptr;
}

Wheel* FindWheel(std::string_view name) {
  for (Wheel& w : T().wheels)
    if (w.name == name) return &w;
  return nullptr;
}

Wheel& WheelNamed(std::string_view name) {
  if (Wheel* w = FindWheel(name)) return *w;
  T().wheels.push_back(Wheel{std::string(name)});
  return T().wheels.back();
}

// The held axis control pressed last; nullptr when none holds `name`.
const Control* HeldAxis(std::string_view name) {
  const Control* best = nullptr;
  for (const Control& c : T().controls)
    if (c.used && c.held && !c.button && c.name == name &&
        (!best || c.pressed_at > best->pressed_at))
      best = &c;
  return best;
}

// The hardware axis of the current engine; 0 for an axis only on-screen controls define.
float HardwareAxis(std::string_view name, bool raw) {
  if (!InputSystem::IsAxisName(name))
    for (const Control& c : T().controls)
      if (c.used && !c.button && c.name == name) return 0.0f;
  InputSystem* input = InputSystem::Current();
  if (!input) return 0.0f;
  return raw ? input->GetAxisRaw(name) : input->GetAxis(name);
}

VirtualInput::Handle NewControl(std::string_view name, bool button, bool script) {
  auto& controls = T().controls;
  size_t i = 0;
  while (i < controls.size() && controls[i].used) ++i;
  if (i == controls.size()) controls.emplace_back();
  controls[i] = Control{std::string(name), true, button, false, script, 0, 0};
  return static_cast<VirtualInput::Handle>(i);
}

VirtualInput::Handle ScriptControl(std::string_view name) {
  auto& controls = T().controls;
  for (size_t i = 0; i < controls.size(); ++i)
    if (controls[i].used && controls[i].script && controls[i].name == name)
      return static_cast<VirtualInput::Handle>(i);
  return -1;
}

}  // namespace

float VirtualInput::GetAxis(std::string_view name) {
  if (const Control* c = HeldAxis(name)) return c->value;
  return HardwareAxis(name, false);
}

float VirtualInput::GetAxisRaw(std::string_view name) {
  if (const Control* c = HeldAxis(name)) return c->value;
  return HardwareAxis(name, true);
}

bool VirtualInput::IsAxisHeld(std::string_view name) { return HeldAxis(name) != nullptr; }

bool VirtualInput::GetButton(std::string_view name) {
  for (const Control& c : T().controls)
    if (c.used && c.held && c.button && c.name == name) return true;
  return false;
}

float VirtualInput::GetWheelAxis(std::string_view name) {
  const Wheel* w = FindWheel(name);
  if (!w) return 0.0f;
  // The script's value reads at once; the wheel control shows it from its next update.
  return w->script_held ? w->script_x : (w->has_control ? w->x : 0.0f);
}

bool VirtualInput::IsWheelHeld(std::string_view name) {
  const Wheel* w = FindWheel(name);
  return w && (w->script_held || (w->has_control && w->held));
}

VirtualInput::Handle VirtualInput::AddControl(std::string_view name, bool button) {
  return NewControl(name, button, false);
}

void VirtualInput::RemoveControl(Handle handle) {
  if (Control* c = ControlAt(handle)) *c = Control{};
}

void VirtualInput::Hold(Handle handle, float value) {
  Control* c = ControlAt(handle);
  if (!c) return;
  c->value = math::Clamp(value, -1.0f, 1.0f);
  if (!c->held) c->pressed_at = ++T().press_counter;
  c->held = true;
}

void VirtualInput::Release(Handle handle) {
  if (Control* c = ControlAt(handle)) c->held = false;
}

VirtualInput::Handle VirtualInput::AddWheel(std::string_view name) {
  Wheel& w = WheelNamed(name);
  if (w.has_control) {
    log::Error("input: a second steering wheel named \"" + std::string(name) +
               "\" is ignored; wheel names must be unique");
    return -1;
  }
  w.has_control = true;
  w.x = 0;
  w.held = false;
  return static_cast<Handle>(&w - T().wheels.data());
}

void VirtualInput::RemoveWheel(Handle handle) {
  if (Wheel* w = WheelAt(handle)) {
    w->has_control = false;
    w->x = 0;
    w->held = false;
  }
}

void VirtualInput::SetWheel(Handle handle, float x, bool held) {
  if (Wheel* w = WheelAt(handle)) {
    w->x = math::Clamp(x, -1.0f, 1.0f);
    w->held = held;
  }
}

bool VirtualInput::ScriptWheelHold(Handle handle, float& x) {
  Wheel* w = WheelAt(handle);
  if (!w || !w->script_held) return false;
  x = w->script_x;
  return true;
}

void VirtualInput::HoldScriptAxis(std::string_view name, float value) {
  Handle h = ScriptControl(name);
  if (h < 0) h = NewControl(name, false, true);
  Hold(h, value);
}

void VirtualInput::ReleaseScriptAxis(std::string_view name) {
  Handle h = ScriptControl(name);
  if (h >= 0) RemoveControl(h);
}

void VirtualInput::HoldScriptWheel(std::string_view name, float x) {
  Wheel& w = WheelNamed(name);
  w.script_held = true;
  w.script_x = math::Clamp(x, -1.0f, 1.0f);
}

void VirtualInput::ReleaseScriptWheel(std::string_view name) {
  if (Wheel* w = FindWheel(name)) w->script_held = false;
}

void VirtualInput::Reset() {
  T().controls.clear();
  T().wheels.clear();
  T().press_counter = 0;
}

}  // namespace engine::input
