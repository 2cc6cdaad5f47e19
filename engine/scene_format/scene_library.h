// Scene library: where scene and prefab files live, and the glue that lets the engine's
// scene manager load scenes by name and game code instantiate prefabs.
//
//   content/scenes/NAME.json    a scene, loaded by name ("menu", "race_scene_1")
//   content/prefabs/NAME.json   a prefab, referred to as "prefab:NAME" ("prefab:trucks/hauler")
// A name that ends in ".json" is taken as a file path instead.
//
// Prefab files are parsed once and cached (thread-safe: the scene parser runs on a worker).
// Assets of the kinds named by PrefetchOnParse start loading as soon as a scene is parsed, on
// threads of their own, so a scene's build finds them ready (or nearly) instead of loading
// them one after the other on the main thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/scene_format/scene_data.h"
#include "engine/scene_format/scene_parser.h"

namespace engine::scene_format {

class SceneLibrary;

// A prefab as an asset; settings hold it as AssetRef<PrefabAsset> ("prefab:NAME").
struct PrefabAsset {
  static constexpr const char* kAssetKind = "prefab";
  std::string name;
  std::shared_ptr<const PrefabFile> file;
  SceneLibrary* library = nullptr;
  // The prefab expanded into plain data by its first Instantiate; every later instance is
  // built from it without reading the file's JSON again.
  mutable std::shared_ptr<const ObjectData> expanded;
  mutable int scopes = 0;
};

class SceneLibrary {
 public:
  explicit SceneLibrary(std::string content_dir);
  ~SceneLibrary();

  // $TRUCKRACE_CONTENT when set, else the content folder of the source tree.
  static std::string DefaultContentDir();

  const std::string& content_dir() const { return content_dir_; }
  std::string ScenePath(const std::string& name) const;
  std::string PrefabPath(const std::string& name) const;

  // Hooks this library into `engine`'s scene manager and registers the "prefab" asset kind.
  void Install(Engine& engine);

  // From the next load on, every "`kind`:NAME" asset a scene refers to is loaded on a thread
  // of its own once the scene is parsed, and held until the scene is built (the build waits
  // for those still loading; a load superseded before its build waits for them, then lets
  // them go). The kind's loader must be safe on any thread; its errors are left to the
  // build, which reports them as before.
  void PrefetchOnParse(std::string kind);

  // A parsed prefab, cached; nullptr plus `error` when missing or broken.
  std::shared_ptr<const PrefabFile> Prefab(const std::string& name, LoadError& error);
  PrefabSource prefab_source();

  // Reads and parses a scene file (any thread).
  std::optional<SceneData> ParseSceneFile(const std::string& name, LoadError& error);

 private:
  std::string content_dir_;
  bool installed_ = false;
  std::vector<std::string> prefetch_kinds_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const PrefabFile>> prefabs_;
};

// Creates a live instance of a prefab under `parent` (or as a root of the current scene) at
// the prefab's own pose. nullptr when it cannot be built; the reason is logged. The prefab is
// expanded once (main thread only), so objects made at run time cost only their building.
GameObject* Instantiate(Engine& engine, const PrefabAsset& prefab, GameObject* parent = nullptr);
// Expands the prefab now, as its first Instantiate would, so that a game can take that cost
// (and the memory the expanded data keeps) while it loads rather than in play. False (logged)
// when the prefab cannot be expanded.
bool PrepareInstances(const PrefabAsset& prefab);

// Reads a whole file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace engine::scene_format
