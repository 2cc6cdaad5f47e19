// SceneManager: asynchronous scene loads by name, unloads, and the current scene.
//
// A load parses the scene file on a worker thread (SceneSource::Parse), then, at the start of
// a later frame on the main thread, builds its objects (SceneSource::Instantiate), destroys
// the objects of every other non-persistent scene, makes the new scene current, restarts the
// scene clock and activates the new objects (Awake, OnEnable; Start before their first
// update). Progress runs 0..0.9 while parsing and reaches 1 with `done` when the scene is
// current. Objects marked with Engine::DontDestroyOnLoad survive.
//
// A load that fails (unknown scene, broken file) logs one error line naming the file and
// asks the engine to quit with a non-zero exit code: content errors are never ignored.
// Main thread only, except SceneSource::Parse.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Engine;
class Scene;

// Progress of a load or unload, shared with whoever started it.
struct AsyncOperation {
  float progress = 0.0f;
  bool done = false;
  bool failed = false;
};

// One scene being loaded. Parse runs on a worker thread and must not touch the engine.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual const std::string& scene_name() const = 0;
  virtual bool Parse(std::string& error) = 0;
  // Builds the objects into `scene` (not yet live); false with `error` on bad content.
  virtual bool Instantiate(Engine& engine, Scene& scene, std::string& error) = 0;
};

// Makes a source for a scene name or a scene file path; nullptr plus `error` when unknown.
using SceneSourceFactory =
    std::function<std::unique_ptr<SceneSource>(const std::string& name, std::string& error)>;

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  void set_source_factory(SceneSourceFactory factory) { factory_ = std::move(factory); }
  // When set, a load completes at the start of the very next frame (the main thread waits
  // for the parse), so headless runs are reproducible frame for frame.
  void set_deterministic(bool deterministic) { deterministic_ = deterministic; }

  // What a finished load replaces: the other loaded scenes only, or also the objects kept
  // across loads (a switch to another game whose scenes share nothing with this one).
  enum class LoadMode { kKeepPersistent, kReplaceAll };

  // Starts loading `name`, replacing the current scene (and, with kReplaceAll, every object
  // kept across loads). A load already in progress is superseded.
  std::shared_ptr<const AsyncOperation> LoadSceneAsync(
      const std::string& name, LoadMode mode = LoadMode::kKeepPersistent);
  // Loads and activates at once (start-up, tests); false when the load failed.
  bool LoadScene(const std::string& name);
  // Waits for the parse of the load in progress and completes that load now, before the next
  // frame (the first scene, whose parse was started early so that it runs while the window
  // opens); false when no load is in progress or it failed.
  bool CompleteLoad();
  // Drops the load in progress, once its parse has ended (whoever owns what the parse reads
  // may then go); its operation reads failed.
  void CancelLoad();
  // Destroys the objects of the loaded scene `name` at the end of this frame. The current
  // scene stays current, empty, under its name (so it can be reloaded); another scene's
  // record goes once its objects are freed.
  std::shared_ptr<const AsyncOperation> UnloadSceneAsync(const std::string& name);

  // Name of the current scene; "" before the first load.
  const std::string& current_scene_name() const;
  Scene* current_scene() const { return current_; }
  bool loading() const { return pending_ != nullptr; }

  // Called by the engine at the start of every frame.
  void Poll();

 private:
  struct PendingLoad {
    std::unique_ptr<SceneSource> source;
    std::future<std::pair<bool, std::string>> parse;
    std::shared_ptr<AsyncOperation> op;
    LoadMode mode = LoadMode::kKeepPersistent;
  };
  void Fail(PendingLoad& load, const std::string& error);
  void Complete(PendingLoad& load);

  Engine& engine_;
  SceneSourceFactory factory_;
  bool deterministic_ = false;
  std::unique_ptr<PendingLoad> pending_;
  Scene* current_ = nullptr;
};

}  // namespace engine
