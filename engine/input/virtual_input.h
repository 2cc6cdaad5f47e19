// VirtualInput: the axes, buttons and steering wheels of on-screen controls, reachable from
// game code without a reference (class-level, like the hardware axes in common engines).
//
//   axes     On-screen controls (pedals, a script's hold) register under an axis name. While
//            any of them is held, GetAxis returns the value of the one pressed last;
//            otherwise it returns the InputSystem's axis of the current engine.
//   buttons  Held while any control registered under the name is held.
//   wheels   Steering-wheel controls register under their own name ("SteeringWheel0") and
//            publish their X axis each frame; GetWheelAxis reads it. A script may hold a
//            wheel at a value, which the wheel then shows and springs back from.
// The tables live for the whole process; controls unregister when disabled. Reset() clears
// everything (tests). Main thread only. Per-frame reads do not allocate.
#pragma once

#include <string_view>

namespace engine::input {

class VirtualInput {
 public:
  // A registered control; -1 is none.
  using Handle = int;

  // ---- Reading (game code) --------------------------------------------------------------
  // The held control's value, else the hardware axis (0 when the engine has no input, or
  // for an axis that only on-screen controls define).
  static float GetAxis(std::string_view name);
  // Same, with the hardware axis unsmoothed.
  static float GetAxisRaw(std::string_view name);
  // Whether an on-screen control (or the script) holds this axis.
  static bool IsAxisHeld(std::string_view name);
  static bool GetButton(std::string_view name);
  // The X axis (-1..1, + = steer right) of the wheel registered as `name`; 0 when none.
  static float GetWheelAxis(std::string_view name);
  // Whether the wheel is being turned (dragged or held by the script).
  static bool IsWheelHeld(std::string_view name);

  // ---- Controls -------------------------------------------------------------------------
  // Registers an axis control (or, with `button`, a button control) under `name`.
  static Handle AddControl(std::string_view name, bool button = false);
  // Releases and forgets the control; the handle must not be used afterwards.
  static void RemoveControl(Handle handle);
  // Holds the control at `value` (clamped to -1..1; buttons ignore it).
  static void Hold(Handle handle, float value = 1.0f);
  static void Release(Handle handle);

  // ---- Wheels ---------------------------------------------------------------------------
  // Registers a wheel under `name`; a second live wheel of the same name is refused (-1,
  // with one logged error).
  static Handle AddWheel(std::string_view name);
  static void RemoveWheel(Handle handle);
  // Publishes the wheel's state for this frame.
  static void SetWheel(Handle handle, float x, bool held);
  // The script's hold on this wheel: true with `x` filled while the script holds it.
  static bool ScriptWheelHold(Handle handle, float& x);

  // ---- Script feed ----------------------------------------------------------------------
  // Holds the axis as an on-screen control would, until ReleaseScriptAxis.
  static void HoldScriptAxis(std::string_view name, float value);
  static void ReleaseScriptAxis(std::string_view name);
  // Holds the named wheel at `x`, whether or not a wheel control exists yet.
  static void HoldScriptWheel(std::string_view name, float x);
  static void ReleaseScriptWheel(std::string_view name);

  // Forgets every control, wheel and script hold.
  static void Reset();
};

}  // namespace engine::input
