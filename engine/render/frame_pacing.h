// Frame pacing: whether a windowed run paces its frames to the display (its refresh rate, or
// 60 Hz where that is unknown or the swap does not wait) or draws them as fast as the machine
// can, chosen by the player (a setting) or for one run with --uncapped. Each engine has its
// own (paced until set). Main thread only; the renderer applies a change before the next frame.
#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace engine::render {

enum class FramePacing { kDisplay, kUnlimited };

void SetFramePacing(Engine& engine, FramePacing pacing);
FramePacing GetFramePacing(const Engine& engine);

// "unlimited" / "60" (the setting's stored text); anything else reads as paced.
FramePacing ParseFramePacing(const std::string& text);
const char* FramePacingName(FramePacing pacing);

}  // namespace engine::render
