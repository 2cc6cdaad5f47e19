// A small endless-run world for the level and craft tests: an engine with a physics world, a
// scene library over a temporary content folder that tests fill with block prefabs, and the
// mode's components registered.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "endless/game/game_manager.h"
#include "endless/level/level_section.h"
#include "endless/register.h"
#include "endless/ui/info_popup.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register_components.h"
#include "engine/render/register_components.h"
#include "engine/scene_format/scene_library.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_components.h"

namespace endless::testing {

class EndlessWorld {
 public:
  EndlessWorld()
      // The process id keeps test processes apart (gtest runs each test in a process of its
      // own, and under a sanitizer their objects sit at the same addresses).
      : dir_(std::filesystem::temp_directory_path() /
             ("endless_test_" + std::to_string(::getpid()) + "_" +
              std::to_string(reinterpret_cast<uintptr_t>(this)))),
        library_((std::filesystem::create_directories(dir_ / "prefabs"), dir_.string())) {
    engine::physics::RegisterComponents();
    engine::render::RegisterComponents();
    engine::ui::RegisterComponents();
    endless::RegisterComponents();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    engine_.AddSystem(&physics_);
    library_.Install(engine_);
  }
  ~EndlessWorld() {
    engine_.Shutdown();
    engine_.RemoveSystem(&physics_);
    engine::log::SetStderrEnabled(true);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  engine::Engine& engine() { return engine_; }
  engine::physics::PhysicsWorld& physics() { return physics_; }

  // Writes prefab NAME (a JSON object) and returns it as a template.
  Template Prefab(const std::string& name, const std::string& json) {
    std::filesystem::path file = dir_ / "prefabs" / (name + ".json");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << json;
    Template t;
    std::string error;
    t.asset = std::static_pointer_cast<engine::scene_format::PrefabAsset>(
        engine::Assets::Global().Get("prefab", name, error));
    t.name = name;
    return t;
  }
  // A plain floor tile named NAME, without colliders.
  Template Block(const std::string& name) { return Prefab(name, "{\"name\": \"" + name + "\"}"); }

  // The scene's game manager (made on first use; without the screens it stays inert, so the
  // tests set its state themselves), in `state` with `craft` as its player.
  GameManager* Manager(GameState state, PlayerControl* craft) {
    if (!manager_) manager_ = engine_.CreateObject("GameManager")->AddComponent<GameManager>();
    GameManager::instance = manager_;
    manager_->state = state;
    manager_->player = craft;
    return manager_;
  }

  // The text the manager's info pop-up shows (made on first use).
  std::string InfoText() {
    if (!popup_) {
      engine::GameObject* o = engine_.CreateObject("InfoPopup");
      popup_ = o->AddComponent<InfoPopup>();
      engine_.CreateObject("Label", o)->AddComponent<engine::ui::Text>();
      popup_->Awake();
    }
    if (manager_) manager_->infoPopup = popup_;
    return popup_->text ? popup_->text->text : "";
  }

  // Runs `frames` frames of `dt` seconds.
  void Run(int frames, double dt = 1.0 / 60.0) {
    for (int i = 0; i < frames; ++i) engine_.Frame(dt);
  }

 private:
  std::filesystem::path dir_;
  engine::physics::PhysicsWorld physics_;  // outlives the engine's objects
  engine::Engine engine_;
  engine::scene_format::SceneLibrary library_;
  GameManager* manager_ = nullptr;
  InfoPopup* popup_ = nullptr;
};

}  // namespace endless::testing
