// Input commands for the script runner: keys, virtual axes, the steering wheel, touches,
// tilt and app focus, fed the way a player's hands would feed them.
//
//   key-down KEY | key-up KEY    hold / let go a key (Escape, Space, R, Up, Left, A, Return...)
//   tap KEY                      down from the next frame, up the frame after
//   axis NAME VALUE|release      hold a virtual axis as an on-screen control would
//   wheel VALUE|release          hold the "SteeringWheel0" control's X axis
//   touch X Y | touch-end        put down / move / lift the first touch (pixels); it reaches
//                                the UI through the pointer listeners too
//   tilt X|release               hold the accelerometer's x reading (g)
//   focus true|false             an app focus change
// Bad arguments (an unknown key name, a non-number) are reported before the first frame.
#pragma once

#include "engine/automation/script_runner.h"

namespace engine::input {
class InputSystem;
}

namespace engine::automation {

// The wheel the `wheel` command holds.
inline constexpr const char* kScriptWheelName = "SteeringWheel0";

// Adds the commands; `input` must outlive the runner.
void AddInputCommands(ScriptRunner& runner, input::InputSystem& input);

}  // namespace engine::automation
