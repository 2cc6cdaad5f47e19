// Scene: a named set of root objects loaded together and unloaded together.
// The engine keeps one pseudo-scene, "DontDestroyOnLoad", for objects kept across loads.
#pragma once

#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // Root objects in creation order.
  const std::vector<GameObject*>& roots() const { return roots_; }
  bool persistent() const { return persistent_; }

 private:
  friend class Engine;
  friend class SceneManager;
  friend class GameObject;
  std::string name_;
  std::vector<GameObject*> roots_;
  bool persistent_ = false;
  bool unloading_ = false;
};

}  // namespace engine
