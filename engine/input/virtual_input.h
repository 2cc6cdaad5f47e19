// VirtualInput: the axes, buttons and steering wheels of on-screen controls of one engine,
// reached from game code with VirtualInput::Of(engine()).
//
//   axes     On-screen controls (pedals, a script's hold) register under an axis name. While
//            any of them is held, GetAxis returns the value of the one pressed last;
//            otherwise it returns the axis of the engine's InputSystem.
//   buttons  Held while any control registered under the name is held.
//   wheels   Steering-wheel controls register under their own name ("SteeringWheel0") and
//            publish their X axis each frame; GetWheelAxis reads it. A script may hold a
//            wheel at a value, which the wheel then shows and springs back from.
// The tables live as long as their engine; controls unregister when disabled. Main thread
// only. Per-frame reads do not allocate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace engine::input {

class VirtualInput {
 public:
  // A registered control; -1 is none.
  using Handle = int;

  // The engine's tables (made on first use, kept until the engine goes).
  static VirtualInput& Of(Engine& engine);
  // Engine::Own makes it; use Of.
  explicit VirtualInput(Engine& engine) : engine_(engine) {}
  VirtualInput(const VirtualInput&) = delete;
  VirtualInput& operator=(const VirtualInput&) = delete;

  // ---- Reading (game code) --------------------------------------------------------------
  // The held control's value, else the hardware axis (0 when the engine has no input, or
  // for an axis that only on-screen controls define).
  float GetAxis(std::string_view name) const;
  // Same, with the hardware axis unsmoothed.
  float GetAxisRaw(std::string_view name) const;
  // Whether an on-screen control (or the script) holds this axis.
  bool IsAxisHeld(std::string_view name) const;
  bool GetButton(std::string_view name) const;
  // The X axis (-1..1, + = steer right) of the wheel registered as `name`; 0 when none.
  float GetWheelAxis(std::string_view name) const;
  // Whether the wheel is being turned (dragged or held by the script).
  bool IsWheelHeld(std::string_view name) const;

  // ---- Controls -------------------------------------------------------------------------
  // Registers an axis control (or, with `button`, a button control) under `name`.
  Handle AddControl(std::string_view name, bool button = false);
  // Releases and forgets the control; the handle must not be used afterwards.
  void RemoveControl(Handle handle);
  // Holds the control at `value` (clamped to -1..1; buttons ignore it).
  void Hold(Handle handle, float value = 1.0f);
  void Release(Handle handle);

  // ---- Wheels ---------------------------------------------------------------------------
  // Registers a wheel under `name`; a second live wheel of the same name is refused (-1,
  // with one logged error).
  Handle AddWheel(std::string_view name);
  void RemoveWheel(Handle handle);
  // Publishes the wheel's state for this frame.
  void SetWheel(Handle handle, float x, bool held);
  // The script's hold on this wheel: true with `x` filled while the script holds it.
  bool ScriptWheelHold(Handle handle, float& x);

  // ---- Script feed ----------------------------------------------------------------------
  // Holds the axis as an on-screen control would, until ReleaseScriptAxis.
  void HoldScriptAxis(std::string_view name, float value);
  void ReleaseScriptAxis(std::string_view name);
  // Holds the named wheel at `x`, whether or not a wheel control exists yet.
  void HoldScriptWheel(std::string_view name, float x);
  void ReleaseScriptWheel(std::string_view name);

 private:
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

  Control* ControlAt(Handle h);
  Wheel* WheelAt(Handle h);
  Wheel* FindWheel(std::string_view name);
  const Wheel* FindWheel(std::string_view name) const;
  Wheel& WheelNamed(std::string_view name);
  // The held axis control pressed last; nullptr when none holds `name`.
  const Control* HeldAxis(std::string_view name) const;
  // The engine's hardware axis; 0 for an axis only on-screen controls define.
  float HardwareAxis(std::string_view name, bool raw) const;
  Handle NewControl(std::string_view name, bool button, bool script);
  Handle ScriptControl(std::string_view name) const;

  Engine& engine_;
  std::vector<Control> controls_;
  std::vector<Wheel> wheels_;  // entries persist so a script hold can precede the control
  uint64_t press_counter_ = 0;
};

}  // namespace engine::input
