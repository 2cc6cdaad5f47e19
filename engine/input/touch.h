// Touch: one finger (or the mouse, which counts as a touch while its left button is down)
// as the input layer reports it for the current frame.
#pragma once

#include "engine/core/math.h"

namespace engine::input {

enum class TouchPhase {
  kBegan,       // went down since the previous frame
  kMoved,       // moved since the previous frame
  kStationary,  // down, and did not move since the previous frame
  kEnded,       // lifted since the previous frame; gone from the next frame on
};

struct Touch {
  int id = 0;               // small and stable while the touch lasts; 0 = the first touch
  Vec2 position{0, 0};      // screen pixels, origin top-left, y down
  Vec2 delta_position{0, 0};  // pixels moved since the previous frame
  TouchPhase phase = TouchPhase::kBegan;
};

}  // namespace engine::input
