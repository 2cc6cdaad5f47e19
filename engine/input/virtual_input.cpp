/*
 * Keeps two tables, controls and wheels, which widgets write through handles, scripts write by
 * name and game code reads by name. Handles are vector indices, so they survive a reallocation;
 * ControlAt and WheelAt turn an out-of-range or unused one into nullptr, which makes the calls
 * that take a handle quiet no-ops. An axis read prefers the held control pressed last and falls
 * back to the InputSystem; a wheel read prefers the script's value to the widget's.
 */
#include "engine/input/virtual_input.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/input/input_system.h"

namespace engine::input {

VirtualInput& VirtualInput::Of(Engine& engine) { return engine.Own<VirtualInput>(); }

VirtualInput::Control* VirtualInput::ControlAt(Handle h) {
  return h >= 0 && static_cast<size_t>(h) < controls_.size() && controls_[h].used ? &controls_[h]
                                                                                  : nullptr;
}

VirtualInput::Wheel* VirtualInput::WheelAt(Handle h) {
  // An entry made by a script hold alone has no control yet, so its index does not count as a live
  // handle.
  return h >= 0 && static_cast<size_t>(h) < wheels_.size() && wheels_[h].has_control ? &wheels_[h]
                                                                                      : nullptr;
}

const VirtualInput::Wheel* VirtualInput::FindWheel(std::string_view name) const {
  for (const Wheel& w : wheels_)
    if (w.name == name) return &w;
  return nullptr;
}

VirtualInput::Wheel* VirtualInput::FindWheel(std::string_view name) {
  return const_cast<Wheel*>(std::as_const(*this).FindWheel(name));
}

VirtualInput::Wheel& VirtualInput::WheelNamed(std::string_view name) {
  if (Wheel* w = FindWheel(name)) return *w;
  // Growing the vector can move the entries, so a Wheel pointer or reference must not be kept
  // across this call. Indices stay good because entries are never erased.
  wheels_.push_back(Wheel{std::string(name)});
  return wheels_.back();
}

const VirtualInput::Control* VirtualInput::HeldAxis(std::string_view name) const {
  const Control* best = nullptr;
  // With a brake pressed at 5 and an accelerator at 6, the accelerator's value wins; once it is
  // released, the brake's is read again.
  for (const Control& c : controls_)
    if (c.used && c.held && !c.button && c.name == name &&
        (!best || c.pressed_at > best->pressed_at))
      best = &c;
  return best;
}

float VirtualInput::HardwareAxis(std::string_view name, bool raw) const {
  // A name that is no InputSystem axis but belongs to a registered axis control reads 0 while
  // nothing holds it, without asking the InputSystem.
  if (!InputSystem::IsAxisName(name))
    for (const Control& c : controls_)
      if (c.used && !c.button && c.name == name) return 0.0f;
  InputSystem* input = InputSystem::Of(engine_);
  if (!input) return 0.0f;
  return raw ? input->GetAxisRaw(name) : input->GetAxis(name);
}

VirtualInput::Handle VirtualInput::NewControl(std::string_view name, bool button, bool script) {
  // Takes the first free slot, so the handle of a removed control may soon name a different one.
  size_t i = 0;
  while (i < controls_.size() && controls_[i].used) ++i;
  if (i == controls_.size()) controls_.emplace_back();
  controls_[i] = Control{std::string(name), true, button, false, script, 0, 0};
  return static_cast<Handle>(i);
}

VirtualInput::Handle VirtualInput::ScriptControl(std::string_view name) const {
  for (size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i].used && controls_[i].script && controls_[i].name == name)
      return static_cast<Handle>(i);
  return -1;
}

float VirtualInput::GetAxis(std::string_view name) const {
  if (const Control* c = HeldAxis(name)) return c->value;
  return HardwareAxis(name, false);
}

float VirtualInput::GetAxisRaw(std::string_view name) const {
  if (const Control* c = HeldAxis(name)) return c->value;
  return HardwareAxis(name, true);
}

bool VirtualInput::IsAxisHeld(std::string_view name) const { return HeldAxis(name) != nullptr; }

bool VirtualInput::GetButton(std::string_view name) const {
  for (const Control& c : controls_)
    if (c.used && c.held && c.button && c.name == name) return true;
  return false;
}

float VirtualInput::GetWheelAxis(std::string_view name) const {
  const Wheel* w = FindWheel(name);
  if (!w) return 0.0f;
  // The script's value reads at once; the wheel control shows it from its next update.
  return w->script_held ? w->script_x : (w->has_control ? w->x : 0.0f);
}

bool VirtualInput::IsWheelHeld(std::string_view name) const {
  const Wheel* w = FindWheel(name);
  return w && (w->script_held || (w->has_control && w->held));
}

VirtualInput::Handle VirtualInput::AddControl(std::string_view name, bool button) {
  return NewControl(name, button, false);
}

void VirtualInput::RemoveControl(Handle handle) {
  // Assigning a blank Control clears used, which frees the slot and also ends a hold in progress.
  if (Control* c = ControlAt(handle)) *c = Control{};
}

void VirtualInput::Hold(Handle handle, float value) {
  Control* c = ControlAt(handle);
  if (!c) return;
  c->value = math::Clamp(value, -1.0f, 1.0f);
  // Only the change to held takes a new press number, so a control that calls Hold again and again
  // updates its value without overtaking one pressed later.
  if (!c->held) c->pressed_at = ++press_counter_;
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
  return static_cast<Handle>(&w - wheels_.data());
}

void VirtualInput::RemoveWheel(Handle handle) {
  // The name and the script's hold are kept, so a wheel enabled again under this name picks up a
  // hold that is still on.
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
  // Later calls find this control by name and only change its value, keeping its place in the
  // press order until ReleaseScriptAxis removes it.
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

}  // namespace engine::input
