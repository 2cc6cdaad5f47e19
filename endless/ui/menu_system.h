// MenuSystem: the endless-run mode's screen stack ("MenuSystem"). Knows every screen by its
// object name, keeps the history of opened screens (the top is the current one) and
// sequences transitions so that the old screen has finished hiding before the new one starts
// showing. The pause screen is shown and hidden directly, not through the stack.
//
// Start registers every active screen of the scene (a later one of the same name replaces an
// earlier one), finds the HUD and hides every screen but the current one. GetScreen
// registers on demand, so a manager that starts first finds the screens too. Main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "endless/ui/menu_screen.h"

namespace endless {

class HUD;

class MenuSystem : public engine::Component {
  ENGINE_COMPONENT(MenuSystem)
 public:
  std::map<std::string, engine::Ref<MenuScreen>> screens;
  std::vector<engine::Ref<MenuScreen>> screenHistory;  // back() is the current screen
  engine::Ref<endless::HUD> hud;

  // Top of the history; null when it is empty.
  MenuScreen* CurrentScreen() const;
  endless::HUD* HUD();
  // The screen registered under `name`; null when none was (a scene set-up fault).
  MenuScreen* GetScreen(const std::string& name);
  // Opens `screen` on top of the current one: the current one hides first (Forward), then
  // `screen` shows and `callback` runs. A null screen logs a warning and changes nothing.
  void ShowScreen(MenuScreen* screen, float fade, SimpleTween::Callback callback = {});
  // Closes the current screen (Back) and reopens the previous one; nothing on an empty
  // history (the callback is not called).
  void GoBack(float fade, SimpleTween::Callback callback = {});
  // Closes the current screen and forgets the history; nothing on an empty history.
  void ExitAll(float fade, SimpleTween::Callback callback = {});

  void Start() override;

 private:
  void RegisterScreens();
  bool registered_ = false;
};

}  // namespace endless
