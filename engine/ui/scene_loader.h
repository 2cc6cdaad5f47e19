// SceneLoader: a component that scene content binds buttons to, to load another scene by
// name. It carries no settings: the scene name is the binding's argument, so one loader
// serves every button of a canvas and no game code names another game's scene.
//
//   LoadScene(name)    replaces the current scene; objects kept across loads stay
//   SwitchScene(name)  replaces everything, objects kept across loads included: the way
//                      from one game of the app to another that shares nothing with it
// Both load asynchronously (the new scene is current a frame or more later). Main thread.
#pragma once

#include <string>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine::ui {

class SceneLoader : public Component {
  ENGINE_COMPONENT(SceneLoader)
 public:
  void LoadScene(const std::string& name);
  void SwitchScene(const std::string& name);
};

}  // namespace engine::ui
