// A small endless-run world for the level and craft tests: an engine with a physics world, a
// scene library over a temporary content folder that tests fill with block prefabs, and the
// mode's components registered.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "endless/level/level_section.h"
#include "endless/register.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register_components.h"
#include "engine/render/register_components.h"
#include "engine/scene_format/scene_library.h"

namespace endless::testing {

class EndlessWorld {
 public:
  EndlessWorld()
      : dir_(std::filesystem::temp_directory_path() /
             ("endless_test_" + std::to_string(reinterpret_cast<uintptr_t>(this)))),
        library_((std::filesystem::create_directories(dir_ / "prefabs"), dir_.string())) {
    engine::physics::RegisterComponents();
    engine::render::RegisterComponents();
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
  Template Block(const std::string& name) {
    return Prefab(name, "{\"name\": \"" + name + "\"}");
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
};

}  // namespace endless::testing
