// Pointer handlers: how widgets and on-screen controls receive pointer and touch input.
//
// The UI event system finds the topmost raycast-target widget under each pointer (mouse or
// finger) and calls these hooks on every component of that object that implements
// PointerHandler (a component inherits both Component and PointerHandler). A pointer that
// went down on an object keeps talking to it (drag, up) until released, wherever it moves.
// Positions are screen pixels, origin at the top-left, y down. Main thread only.
#pragma once

#include "engine/core/math.h"

namespace engine::ui {

enum class PointerPhase { kDown, kMove, kUp };

struct PointerEvent {
  int pointer_id = 0;  // 0 = mouse / first touch; SDL finger order otherwise
  Vec2 position{0, 0};
  Vec2 press_position{0, 0};  // where this pointer went down
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnPointerDown(const PointerEvent&) {}
  // Each frame the pointer that went down here moves (it may be outside the widget).
  virtual void OnPointerDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // Down and up on the same object.
  virtual void OnPointerClick(const PointerEvent&) {}
};

}  // namespace engine::ui
