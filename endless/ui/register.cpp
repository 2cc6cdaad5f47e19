/*
 * Adds the five component types of the mode's interface to the global registry, with MenuScreen
 * ahead of RestartMenu, which derives from it.
 */
#include "endless/ui/register.h"

#include "endless/ui/hud.h"
#include "endless/ui/info_popup.h"
#include "endless/ui/menu_screen.h"
#include "endless/ui/menu_system.h"
#include "endless/ui/restart_menu.h"

namespace endless::ui {

void RegisterComponents() {
  auto& r = engine::Registry::Global();
  r.Add<MenuScreen>();
  r.Add<RestartMenu>();
  r.Add<MenuSystem>();
  r.Add<HUD>();
  r.Add<InfoPopup>();
}

}  // namespace endless::ui
