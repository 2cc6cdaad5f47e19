// ScreenSwitch: a button's way to swap panels without the menu controller: Switch() shows
// every object of `show` and hides every object of `hide` (the main menu's quit button opens
// the quit confirmation this way, the same swap the back key makes).
#pragma once

#include <vector>

#include "engine/core/registry.h"

class ScreenSwitch : public engine::Component {
  ENGINE_COMPONENT(ScreenSwitch)
 public:
  std::vector<engine::Ref<engine::GameObject>> show;
  std::vector<engine::Ref<engine::GameObject>> hide;
  void Switch();
};
