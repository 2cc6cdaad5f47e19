/*
 * Finds scene and prefab files on disk, parses them through a shared prefab cache and offers both
 * to the engine. Install hooks in a scene source factory and a "prefab" asset loader; a load then
 * runs Parse, which reads the file and starts the asset prefetches, followed by Instantiate, which
 * waits for them and builds the objects. Prefabs made at run time take another path: they are
 * expanded once into plain data and each instance is built from that. The mutex covers just the
 * prefab cache.
 */
#include "engine/scene_format/scene_library.h"

#include <fstream>
#include <future>
#include <sstream>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/scene_format/scene_assets.h"
#include "engine/scene_format/scene_builder.h"

#ifndef TRUCK_SOURCE_CONTENT_DIR
#define TRUCK_SOURCE_CONTENT_DIR "content"
#endif

namespace engine::scene_format {

// An empty file counts as read: inserting no characters sets the fail bit on `ss`, not on `in`, so
// the result is true with `out` empty, and the JSON parser then reports it.
bool ReadTextFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
  // The size test comes first, as the subtraction is unsigned and would wrap for a short name.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Scene and prefab names may not climb out of the content folder.
bool SafeName(const std::string& name) {
  // Inner slashes are fine, as in "trucks/hauler"; ".." is refused anywhere, so "a..b" fails too.
  if (name.empty() || name[0] == '/') return false;
  return name.find("..") == std::string::npos && name.find('\\') == std::string::npos;
}

// Gives the bare name: "levels/menu.json" becomes "menu".
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (EndsWith(base, ".json")) base.resize(base.size() - 5);
  return base;
}

// Instantiate dereferences data_, so it may run only after a Parse that returned true.
class FileSceneSource : public SceneSource {
 public:
  FileSceneSource(SceneLibrary& library, std::string name, std::vector<std::string> prefetch)
      : library_(library),
        request_(std::move(name)),
        name_(BaseName(request_)),
        prefetch_kinds_(std::move(prefetch)) {}

  const std::string& scene_name() const override { return name_; }

  bool Parse(std::string& error) override {
    LoadError e;
    data_ = library_.ParseSceneFile(request_, e);
    if (!data_) {
      error = e.ToString();
      return false;
    }
    for (const std::string& kind : prefetch_kinds_)
      for (std::string& name : AssetNames(*data_, kind))
        prefetched_.push_back(std::async(std::launch::async, [kind, name = std::move(name)] {
          std::string ignored;  // the build asks again and reports
          return Assets::Global().Get(kind, name, ignored);
        }));
    return true;
  }

  bool Instantiate(Engine& engine, Scene& scene, std::string& error) override {
    // Keeps the prefetched assets alive through the build, so that its own requests can find them.
    // get() waits for a load still running.
    std::vector<std::shared_ptr<void>> held;
    for (auto& f : prefetched_) held.push_back(f.get());
    prefetched_.clear();
    LoadError e;
    std::vector<GameObject*> roots;
    if (!BuildScene(engine, scene, *data_, e, roots)) {
      error = e.ToString();
      return false;
    }
    return true;  // the built objects hold what they use
  }

 private:
  SceneLibrary& library_;
  std::string request_;
  std::string name_;
  std::vector<std::string> prefetch_kinds_;
  std::optional<SceneData> data_;
  std::vector<std::future<std::shared_ptr<void>>> prefetched_;  // joined when dropped
};

}  // namespace

SceneLibrary::SceneLibrary(std::string content_dir) : content_dir_(std::move(content_dir)) {}
SceneLibrary::~SceneLibrary() {
  // Prefab assets point back at this library: none may outlive it in the cache.
  if (installed_) Assets::Global().RemoveKind("prefab");
}

std::string SceneLibrary::DefaultContentDir() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("TRUCKRACE_CONTENT"); env && *env) return env;
  return TRUCK_SOURCE_CONTENT_DIR;
}

std::string SceneLibrary::ScenePath(const std::string& name) const {
  if (EndsWith(name, ".json")) return name;
  return content_dir_ + "/scenes/" + name + ".json";
}

std::string SceneLibrary::PrefabPath(const std::string& name) const {
  return content_dir_ + "/prefabs/" + name + ".json";
}

// The lock is dropped while the file is read and parsed, so two threads may both parse the same
// prefab; emplace keeps the first entry and the slower caller uses its own copy. Failures are not
// cached, so the next call reads the file again.
std::shared_ptr<const PrefabFile> SceneLibrary::Prefab(const std::string& name, LoadError& error) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
  }
  if (!SafeName(name)) {
    // The empty file field tells ParseInstance to report the error at the "prefab" key that asked
    // for this name.
    error = {"", "", "a prefab name inside the content folder (\"" + name + "\" is not)"};
    return nullptr;
  }
  std::string path = PrefabPath(name);
  std::string text;
  if (!ReadTextFile(path, text)) {
    error = {"", "", "a prefab file " + path};
    return nullptr;
  }
  std::shared_ptr<const PrefabFile> prefab = ParsePrefabFile(text, path, error);
  if (!prefab) return nullptr;
  std::lock_guard lock(mutex_);
  prefabs_.emplace(name, prefab);
  return prefab;
}

PrefabSource SceneLibrary::prefab_source() {
  return [this](const std::string& name, LoadError& error) { return Prefab(name, error); };
}

std::optional<SceneData> SceneLibrary::ParseSceneFile(const std::string& name, LoadError& error) {
  if (!EndsWith(name, ".json") && !SafeName(name)) {
    error = {name, "", "a scene name inside the content folder"};
    return std::nullopt;
  }
  std::string path = ScenePath(name);
  std::string text;
  if (!ReadTextFile(path, text)) {
    error = {path, "", "a readable scene file"};
    return std::nullopt;
  }
  std::optional<SceneData> data = ParseScene(text, path, prefab_source(), error);
  if (data) data->name = BaseName(name);
  return data;
}

// Both callbacks capture `this`. The factory copies prefetch_kinds_ into each source, so a kind
// added later counts from the next load.
void SceneLibrary::Install(Engine& engine) {
  installed_ = true;
  engine.scenes().set_source_factory(
      [this](const std::string& name, std::string&) -> std::unique_ptr<SceneSource> {
        // Existence is checked by the parse, so the error names the file.
        return std::make_unique<FileSceneSource>(*this, name, prefetch_kinds_);
      });
  Assets::Global().AddKind("prefab", [this](std::string_view name, std::string& error)
                                         -> std::shared_ptr<void> {
    LoadError e;
    auto file = Prefab(std::string(name), e);
    if (!file) {
      error = e.file.empty() ? e.expected : e.ToString();
      return nullptr;
    }
    auto asset = std::make_shared<PrefabAsset>();
    asset->name = std::string(name);
    asset->file = file;
    asset->library = this;
    return asset;
  });
}

void SceneLibrary::PrefetchOnParse(std::string kind) {
  prefetch_kinds_.push_back(std::move(kind));
}

// The result is built in a local and stored only on success, so a failed prefab stays unexpanded
// and is tried again on the next call. The mutable fields are written without a lock.
bool PrepareInstances(const PrefabAsset& prefab) {
  if (prefab.expanded) return true;
  if (!prefab.file || !prefab.library) return false;
  LoadError error;
  auto data = std::make_shared<ObjectData>();
  int scopes = 0;
  if (!ExpandPrefab(*prefab.file, prefab.library->prefab_source(), scopes, *data, error)) {
    log::Error("cannot instantiate prefab \"" + prefab.name + "\": " + error.ToString());
    return false;
  }
  prefab.expanded = std::move(data);
  prefab.scopes = scopes;
  return true;
}

GameObject* Instantiate(Engine& engine, const PrefabAsset& prefab, GameObject* parent) {
  if (!PrepareInstances(prefab)) return nullptr;
  LoadError error;
  GameObject* root = BuildObject(engine, nullptr, parent, *prefab.expanded, prefab.scopes, error);
  if (!root) {
    log::Error("cannot instantiate prefab \"" + prefab.name + "\": " + error.ToString());
    return nullptr;
  }
  // Activated last, so that hooks meet a tree whose settings are all written.
  engine.Activate(root);
  return root;
}

}  // namespace engine::scene_format
