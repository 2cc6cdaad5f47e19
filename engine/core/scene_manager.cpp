#include "engine/core/scene_manager.h"

#include <chrono>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/startup_marks.h"

namespace engine {
namespace {
const std::string kNoScene;
}

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() {
  if (pending_ && pending_->parse.valid()) pending_->parse.wait();
}

const std::string& SceneManager::current_scene_name() const {
  return current_ ? current_->name() : kNoScene;
}

std::shared_ptr<const AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name,
                                                                   LoadMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  CancelLoad();  // superseded: the earlier request never completes
  std::string error;
  std::unique_ptr<SceneSource> source = factory_ ? factory_(name, error) : nullptr;
  if (!source) {
    if (error.empty()) error = "no scene loader is set";
    log::Error("cannot load scene \"" + name + "\": " + error);
    op->failed = true;
    op->done = true;
    engine_.RequestQuit(1);
    return op;
  }
  auto load = std::make_unique<PendingLoad>();
  load->op = op;
  load->mode = mode;
  SceneSource* raw = source.get();
  load->source = std::move(source);
  load->parse = std::async(std::launch::async, [raw] {
    std::string err;
    bool ok = raw->Parse(err);
    if (ok) startup::Mark("scene " + raw->scene_name() + " parsed");
    return std::make_pair(ok, err);
  });
  op->progress = 0.1f;
  pending_ = std::move(load);
  return op;
}

bool SceneManager::LoadScene(const std::string& name) {
  LoadSceneAsync(name);
  return CompleteLoad();
}

bool SceneManager::CompleteLoad() {
  if (!pending_) return false;
  std::shared_ptr<const AsyncOperation> op = pending_->op;
  pending_->parse.wait();
  Poll();
  return op->done && !op->failed;
}

void SceneManager::CancelLoad() {
  if (!pending_) return;
  if (pending_->parse.valid()) pending_->parse.wait();
  pending_->op->failed = true;
  pending_.reset();
}

std::shared_ptr<const AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  for (Scene* s : engine_.loaded_scenes()) {
    if (s->persistent() || s->name() != name) continue;
    engine_.DestroySceneObjects(*s);
    if (s == current_) {
      // The current scene keeps its record and its name, so it can be loaded again by name
      // (a restart from the game-over screen); only its objects go.
      op->progress = 1.0f;
      op->done = true;
      return op;
    }
    if (s->unloading_) return op;
    s->unloading_ = true;
    // The record goes once the destroy queue has freed its objects.
    engine_.StartRoutine(nullptr, [](Engine* e, Scene* scene,
                                     std::shared_ptr<AsyncOperation> o) -> Routine {
      do co_await WaitFrames(1);
      while (!scene->roots().empty());
      e->DeleteScene(scene);
      o->progress = 1.0f;
      o->done = true;
    }(&engine_, s, op));
    return op;
  }
  log::Warning("cannot unload scene \"" + name + "\": it is not loaded");
  op->failed = true;
  op->done = true;
  return op;
}

void SceneManager::Fail(PendingLoad& load, const std::string& error) {
  log::Error("cannot load scene \"" + load.source->scene_name() + "\": " + error);
  load.op->failed = true;
  load.op->done = true;
  engine_.RequestQuit(1);
}

void SceneManager::Poll() {
  if (!pending_) return;
  PendingLoad& load = *pending_;
  if (!deterministic_ &&
      load.parse.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // Parsing goes on; creep toward 0.9 so a loading bar visibly moves.
    load.op->progress = std::min(0.9f, load.op->progress + 0.05f);
    return;
  }
  auto [ok, error] = load.parse.get();
  if (!ok) {
    Fail(load, error);
    pending_.reset();
    return;
  }
  load.op->progress = 0.9f;
  Complete(load);
  pending_.reset();
}

void SceneManager::Complete(PendingLoad& load) {
  Scene* scene = engine_.CreateScene(load.source->scene_name());
  std::string error;
  if (!load.source->Instantiate(engine_, *scene, error)) {
    // Nothing of a half-built scene may survive: free it without running any hook.
    for (GameObject* root : std::vector<GameObject*>(scene->roots_)) engine_.DestroyNow(root);
    engine_.DeleteScene(scene);
    Fail(load, error);
    return;
  }
  startup::Mark("scene " + scene->name() + " built");
  for (EngineSystem* s : engine_.systems()) s->OnSceneSwitch(engine_);
  // Replace every other non-persistent scene (and, for a switch of games, what was kept).
  for (Scene* s : engine_.loaded_scenes()) {
    if (s == scene) continue;
    if (s->persistent()) {
      if (load.mode == LoadMode::kReplaceAll) {
        engine_.DestroySceneObjects(*s);
        engine_.ProcessDestroyQueue();
      }
      continue;
    }
    engine_.DestroySceneObjects(*s);
    engine_.ProcessDestroyQueue();
    engine_.DeleteScene(s);
  }
  current_ = scene;
  engine_.RestartSceneClock();
  // Fixed steps restart in phase with the new scene, so a scene plays the same every run.
  engine_.time_.accumulator_ = 0.0;
  for (GameObject* root : std::vector<GameObject*>(scene->roots_)) engine_.Activate(root);
  load.op->progress = 1.0f;
  load.op->done = true;
  for (EngineSystem* s : engine_.systems()) s->OnSceneLoaded(engine_, *scene);
  startup::Mark("scene " + scene->name() + " active");
}

}  // namespace engine
