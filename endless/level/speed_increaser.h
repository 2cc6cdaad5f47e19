// SpeedIncreaser: on a section's object, multiplies the craft's speed by `increaseFactor` and
// shows `message` as soon as the section becomes current. Every run starts the craft at its
// starting speed again, so the increases build up within one run.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace endless {

class SpeedIncreaser : public engine::Component {
  ENGINE_COMPONENT(SpeedIncreaser)
 public:
  float increaseFactor = 1.1f;
  std::string message = "Speed Increased!";

  // The section-started notice.
  void OnSectionStarted();
};

}  // namespace endless
