// SectionMessage: on a section's object, shows `message` in the info pop-up one second of game
// time after the section becomes current (that is, when its first row appears at the horizon).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace endless {

class SectionMessage : public engine::Component {
  ENGINE_COMPONENT(SectionMessage)
 public:
  std::string message;

  // The section-started notice: schedules ShowMessage one second later.
  void OnSectionStarted();
  // Shows `message` now.
  void ShowMessage();
};

}  // namespace endless
