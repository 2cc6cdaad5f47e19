/*
 * Feeds scripted keys, axes, wheel, touches, tilt and focus changes into the engine. Argument
 * checks run when the script is loaded, and the bodies rely on them, parsing the same text again
 * without reporting errors. Keys, touches and tilt go to the InputSystem given at registration,
 * while axes and the wheel go to the VirtualInput looked up from the runner's engine when the
 * command runs.
 */
#include "engine/automation/input_commands.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/input/input_system.h"
#include "engine/input/key.h"
#include "engine/input/virtual_input.h"

namespace engine::automation {
namespace {

using input::InputSystem;
using input::Key;
using input::VirtualInput;

// Accepts only text that is a finite number from start to end, so "1.5x", "nan" and "inf" are
// refused; `out` is left alone on failure.
bool ParseNumber(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(d)) return false;
  out = static_cast<float>(d);
  return true;
}

// KeyFromName yields kNone for a name it does not know, which is what marks the argument as bad
// here.
std::string ValidateKey(const ScriptCommand& c) {
  return input::KeyFromName(c.arg(0)) != Key::kNone
             ? ""
             : "a key name such as Escape, Space, R, Up, Left, A or Return, not \"" + c.arg(0) +
                   "\"";
}

// A number, or "release" when `release_ok`.
std::function<std::string(const ScriptCommand&)> NumberAt(size_t i, bool release_ok) {
  // Both parameters are captured by value because the returned checker outlives this call inside
  // the command table.
  return [i, release_ok](const ScriptCommand& c) -> std::string {
    float v;
    if (release_ok && c.arg(i) == "release") return "";
    if (ParseNumber(c.arg(i), v)) return "";
    return release_ok ? "a number or release" : "a number";
  };
}

}  // namespace

void AddInputCommands(ScriptRunner& runner, InputSystem& in) {
  // The closures below copy this pointer, which is why the InputSystem must outlive the runner.
  InputSystem* input = &in;
  runner.AddAction({"key-down", 1, 1, ValidateKey, [input](ScriptRunner&, const ScriptCommand& c) {
                      input->ScriptKeyDown(input::KeyFromName(c.arg(0)));
                    }});
  runner.AddAction({"key-up", 1, 1, ValidateKey, [input](ScriptRunner&, const ScriptCommand& c) {
                      input->ScriptKeyUp(input::KeyFromName(c.arg(0)));
                    }});
  runner.AddAction({"tap", 1, 1, ValidateKey, [input](ScriptRunner&, const ScriptCommand& c) {
                      input->ScriptTap(input::KeyFromName(c.arg(0)));
                    }});
  // Only the value, argument 1, is checked; the axis name is passed on as written.
  runner.AddAction({"axis", 2, 2, NumberAt(1, true), [](ScriptRunner& r, const ScriptCommand& c) {
                      float v = 0;
                      // The validator let through either a number or "release", so a failed parse
                      // can only mean release. The wheel and tilt commands use the same test.
                      if (ParseNumber(c.arg(1), v)) {
                        VirtualInput::Of(r.engine()).HoldScriptAxis(c.arg(0), v);
                      } else {
                        VirtualInput::Of(r.engine()).ReleaseScriptAxis(c.arg(0));
                      }
                    }});
  runner.AddAction({"wheel", 1, 1, NumberAt(0, true), [](ScriptRunner& r, const ScriptCommand& c) {
                      float v = 0;
                      if (ParseNumber(c.arg(0), v)) {
                        VirtualInput::Of(r.engine()).HoldScriptWheel(kScriptWheelName, v);
                      } else {
                        VirtualInput::Of(r.engine()).ReleaseScriptWheel(kScriptWheelName);
                      }
                    }});
  runner.AddAction({"touch", 2, 2,
                    [](const ScriptCommand& c) -> std::string {
                      // Reports a problem with X before looking at Y.
                      std::string e = NumberAt(0, false)(c);
                      return e.empty() ? NumberAt(1, false)(c) : e;
                    },
                    [input](ScriptRunner&, const ScriptCommand& c) {
                      float x = 0, y = 0;
                      // The results can be ignored, as both arguments were checked when the script
                      // was loaded.
                      ParseNumber(c.arg(0), x);
                      ParseNumber(c.arg(1), y);
                      input->ScriptTouch(Vec2(x, y));
                    }});
  runner.AddAction({"touch-end", 0, 0, nullptr, [input](ScriptRunner&, const ScriptCommand&) {
                      input->ScriptTouchEnd();
                    }});
  runner.AddAction({"tilt", 1, 1, NumberAt(0, true),
                    [input](ScriptRunner&, const ScriptCommand& c) {
                      float x = 0;
                      if (ParseNumber(c.arg(0), x)) {
                        input->ScriptTilt(x);
                      } else {
                        input->ScriptTiltRelease();
                      }
                    }});
  runner.AddAction({"focus", 1, 1,
                    [](const ScriptCommand& c) -> std::string {
                      return c.arg(0) == "true" || c.arg(0) == "false" ? "" : "true or false";
                    },
                    [](ScriptRunner& r, const ScriptCommand& c) {
                      // The validator allows just "true" and "false", so whatever is not "true"
                      // means focus lost.
                      r.engine().SetFocus(c.arg(0) == "true");
                    }});
}

}  // namespace engine::automation
