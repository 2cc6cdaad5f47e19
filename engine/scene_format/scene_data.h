// Scene data: a scene or prefab file turned into plain data, before any object exists.
//
// The parser produces it (on a worker thread, no engine access); the builder turns it into
// objects on the main thread. Prefab instances are already expanded here: a prefab's
// objects are copied in and the instance's overrides merged, each setting remembering the
// file and JSON pointer it came from and the scope its references resolve in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/value.h"

namespace engine::scene_format {

// Where references in a setting resolve: the scene's root objects (kSceneScope) or below
// the root of one prefab instance (its instance number).
inline constexpr int kSceneScope = -1;

struct SettingData {
  std::string key;
  Value value;
  std::string file;
  std::string pointer;  // JSON pointer of the value inside `file`
  int scope = kSceneScope;
};

struct ComponentData {
  std::string type;
  bool enabled = true;
  std::vector<SettingData> settings;
  std::string file;
  std::string pointer;
};

struct ObjectData {
  std::string name;
  bool active = true;
  int layer = 0;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // Euler degrees
  Vec3 scale{1, 1, 1};
  std::vector<ComponentData> components;
  std::vector<ObjectData> children;
  // Set on the root of an expanded prefab instance: its scope number.
  int instance_scope = kSceneScope - 1;
  std::string file;
  std::string pointer;
};

struct SceneData {
  std::string name;
  std::string file;
  std::vector<ObjectData> roots;
  int scope_count = 0;  // prefab instances expanded into it
};

// One load error: "FILE: at POINTER: expected WHAT".
struct LoadError {
  std::string file;
  std::string pointer;
  std::string expected;
  std::string ToString() const;
};

}  // namespace engine::scene_format
