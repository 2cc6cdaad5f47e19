// The smallest endless-run scene the game manager runs in: a craft, a level generator with
// an endless flat section, the screen stack with its four screens, the HUD, the info pop-up
// and the fader. Tests may leave parts out to see the manager refuse to start.
#pragma once

#include <set>
#include <string>

#include "endless/craft/player_control.h"
#include "endless/game/game_manager.h"
#include "endless/level/constant_section.h"
#include "endless/level/level_manager.h"
#include "endless/ui/hud.h"
#include "endless/ui/info_popup.h"
#include "endless/ui/menu_screen.h"
#include "endless/ui/menu_system.h"
#include "endless/ui/restart_menu.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_components.h"
#include "tests/endless/level/level_fixture.h"

namespace endless::testing {

class EndlessScene {
 public:
  // `leave_out` names objects not to build ("PauseMenu", "ScreenFade", "Player", ...).
  explicit EndlessScene(std::set<std::string> leave_out = {}) : skip_(std::move(leave_out)) {
    engine::ui::RegisterComponents();
    Template floor = world.Block("floor");
    if (!skip_.count("Player")) {
      engine::GameObject* craft = engine().CreateObject("Player");
      player = craft->AddComponent<PlayerControl>();
    }
    if (!skip_.count("LevelManager")) {
      engine::GameObject* lo = engine().CreateDetached("LevelManager", nullptr, nullptr);
      level = lo->AddComponent<LevelManager>();
      for (const char* name : {"Backdrop", "Run"}) {
        auto* s = engine().CreateDetached(name, nullptr, lo)->AddComponent<ConstantSection>();
        s->block = floor;
        s->isInfinite = true;
      }
      engine().Activate(lo);
    }
    if (!skip_.count("MenuSystem")) {
      engine::GameObject* stack = Widget("MenuSystem", nullptr);
      menus = stack->AddComponent<MenuSystem>();
      for (const char* name : {"MainMenu", "PauseMenu", "StoreMenu"})
        if (!skip_.count(name)) Screen<MenuScreen>(name, stack);
      if (!skip_.count("RestartMenu")) {
        // The restart screen finds its texts when it wakes: they come first.
        engine::GameObject* r = Widget("RestartMenu", stack, true);
        engine::GameObject* normal = Widget("NormalScreen", r, true);
        TextWidget("DistanceMeters", normal);
        TextWidget("RecordMeters", normal);
        TextWidget("NewRecordMeters", Widget("NewRecordScreen", r, true));
        TextWidget("CreditScore", r);
        restart = r->AddComponent<RestartMenu>();
      }
      engine::GameObject* hud_object = Widget("HUD", stack, true);
      TextWidget("DistanceMeters", hud_object);
      TextWidget("RecordMeters", hud_object);
      hud = hud_object->AddComponent<HUD>();
      engine::GameObject* pop = Widget("InfoPopup", stack, true);
      TextWidget("Message", pop);
      engine::GameObject* bar = Widget("Countdown", pop, true);
      Widget("Progress", bar);
      popup = pop->AddComponent<InfoPopup>();
    }
    if (!skip_.count("ScreenFade"))
      fader = Widget("ScreenFade", nullptr, true)->GetComponent<engine::ui::CanvasGroup>();
    manager = engine().CreateObject("GameManager")->AddComponent<GameManager>();
  }

  engine::Engine& engine() { return world.engine(); }
  // Runs `seconds` of frames at 60 per second.
  void Seconds(double seconds) { world.Run(static_cast<int>(seconds * 60 + 0.5)); }
  // Presses PLAY and waits for the fade-in to hand over to the run.
  void StartRun() {
    manager->OnStartGamePressed();
    Seconds(1.0);
  }
  float Record() { return GameManager::RecordDistance(); }

  EndlessWorld world;
  PlayerControl* player = nullptr;
  LevelManager* level = nullptr;
  MenuSystem* menus = nullptr;
  RestartMenu* restart = nullptr;
  HUD* hud = nullptr;
  InfoPopup* popup = nullptr;
  engine::ui::CanvasGroup* fader = nullptr;
  GameManager* manager = nullptr;

 private:
  engine::GameObject* Widget(const char* name, engine::GameObject* parent, bool group = false) {
    engine::GameObject* o = engine().CreateObject(name, parent);
    o->AddComponent<engine::ui::RectTransform>();
    if (group) o->AddComponent<engine::ui::CanvasGroup>();
    return o;
  }
  void TextWidget(const char* name, engine::GameObject* parent) {
    Widget(name, parent)->AddComponent<engine::ui::Text>();
  }
  template <class S>
  engine::GameObject* Screen(const char* name, engine::GameObject* stack) {
    engine::GameObject* o = Widget(name, stack, true);
    o->AddComponent<S>();
    return o;
  }

  std::set<std::string> skip_;
};

}  // namespace endless::testing
