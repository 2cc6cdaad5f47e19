/*
 * Keeps a map of screens by name and a stack of the opened ones, and chains their transitions
 * through callbacks. Opening and going back change the history first, then hide the old screen and
 * pass the next Show to that Hide as its callback. CurrentScreen therefore names the new screen
 * while the old one is still fading.
 */
#include "endless/ui/menu_system.h"

#include "endless/ui/hud.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {

void MenuSystem::Reflect(engine::TypeBuilder<MenuSystem>& t) {
  t.Property("screens", &MenuSystem::screens);
  t.Property("screenHistory", &MenuSystem::screenHistory);
  t.Property("hud", &MenuSystem::hud);
  t.Property("CurrentScreen", &MenuSystem::CurrentScreen);
}

void MenuSystem::RegisterScreens() {
  // Start, HUD and GetScreen all come through here, but the search runs once, in whichever is
  // called first.
  if (registered_) return;
  registered_ = true;
  for (MenuScreen* s : engine().FindObjectsOfType<MenuScreen>())
    screens[s->game_object()->name()] = s;
  hud = engine().FindObjectOfType<endless::HUD>(true);
}

void MenuSystem::Start() {
  RegisterScreens();
  MenuScreen* current = CurrentScreen();
  // The current screen is spared because another component may have opened it before this Start
  // ran.
  for (auto& [name, ref] : screens)
    if (MenuScreen* s = ref.get(); s && s != current) s->game_object()->SetActive(false);
}

MenuScreen* MenuSystem::CurrentScreen() const {
  return screenHistory.empty() ? nullptr : screenHistory.back().get();
}

HUD* MenuSystem::HUD() {
  RegisterScreens();
  return hud.get();
}

MenuScreen* MenuSystem::GetScreen(const std::string& name) {
  RegisterScreens();
  auto it = screens.find(name);
  return it == screens.end() ? nullptr : it->second.get();
}

void MenuSystem::ShowScreen(MenuScreen* screen, float fade, SimpleTween::Callback callback) {
  if (!screen) {
    engine::log::Warning("Attempting to show null Menu Screen");
    return;
  }
  // Read before the push, since afterwards the new screen would itself be the top.
  MenuScreen* previous = CurrentScreen();
  screenHistory.push_back(screen);
  if (previous) {
    // The screen may be destroyed while the old one fades, so the callback checks a Ref; if it is
    // gone, the caller's callback doesn't run either.
    engine::Ref<MenuScreen> next = screen;
    previous->Hide(fade, TransitionDirection::Forward, [next, fade, callback] {
      if (MenuScreen* s = next.get()) s->Show(fade, TransitionDirection::Forward, callback);
    });
  } else {
    screen->Show(fade, TransitionDirection::Forward, std::move(callback));
  }
}

void MenuSystem::GoBack(float fade, SimpleTween::Callback callback) {
  if (screenHistory.empty()) return;
  MenuScreen* popped = screenHistory.back().get();
  screenHistory.pop_back();
  // After the pop the top is the screen to return to: from a history of A, B this hides B and then
  // shows A.
  MenuScreen* previous = CurrentScreen();
  if (!popped) return;
  if (previous) {
    engine::Ref<MenuScreen> back = previous;
    popped->Hide(fade, TransitionDirection::Back, [back, fade, callback] {
      if (MenuScreen* s = back.get()) s->Show(fade, TransitionDirection::Back, callback);
    });
  } else {
    popped->Hide(fade, TransitionDirection::Back, std::move(callback));
  }
}

void MenuSystem::ExitAll(float fade, SimpleTween::Callback callback) {
  if (screenHistory.empty()) return;
  MenuScreen* top = screenHistory.back().get();
  // Cleared before Hide, because a fade of 0 runs the callback inside that call, and a screen
  // opened there would otherwise be wiped from the history.
  screenHistory.clear();
  if (top) top->Hide(fade, TransitionDirection::Back, std::move(callback));
}

}  // namespace endless
