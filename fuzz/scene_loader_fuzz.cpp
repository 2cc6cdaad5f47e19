// libFuzzer target: arbitrary bytes as a scene file, through parse, build, activation and a
// few frames. A crash, a hang or a sanitizer report is a finding; load errors are expected.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/scene_format/scene_builder.h"
#include "engine/scene_format/scene_parser.h"

namespace {

enum class Mode { kOff, kSlow, kFast };

// Components with one field of every kind the loader handles.
class FuzzBody : public engine::Component {
  ENGINE_COMPONENT(FuzzBody)
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  engine::Vec3 offset{0, 0, 0};
  engine::Color tint{1, 1, 1, 1};
  engine::Quat turn{1, 0, 0, 0};
  Mode mode = Mode::kOff;
  engine::Ref<engine::GameObject> target;
  engine::Ref<engine::Transform> anchor;
  std::vector<engine::Ref<engine::GameObject>> route;
  std::vector<float> table;
  void Update() override {
    if (target && flag) target->SetActive(!target->active_self());
    if (count > 3) engine().Destroy(game_object());
  }
};

class FuzzLink : public engine::Component {
  ENGINE_COMPONENT(FuzzLink)
 public:
  engine::Ref<FuzzBody> body;
  std::vector<engine::Ref<FuzzBody>> bodies;
};

}  // namespace

template <>
struct engine::EnumTraits<Mode> {
  static constexpr std::array<std::string_view, 3> kNames{"Off", "Slow", "Fast"};
};

void FuzzBody::Reflect(engine::TypeBuilder<FuzzBody>& t) {
  t.Field("count", &FuzzBody::count);
  t.Field("speed", &FuzzBody::speed);
  t.Field("flag", &FuzzBody::flag);
  t.Field("label", &FuzzBody::label);
  t.Field("offset", &FuzzBody::offset);
  t.Field("tint", &FuzzBody::tint);
  t.Field("turn", &FuzzBody::turn);
  t.Field("mode", &FuzzBody::mode);
  t.Field("target", &FuzzBody::target);
  t.Field("anchor", &FuzzBody::anchor);
  t.Field("route", &FuzzBody::route);
  t.Field("table", &FuzzBody::table);
}

void FuzzLink::Reflect(engine::TypeBuilder<FuzzLink>& t) {
  t.Field("body", &FuzzLink::body);
  t.Field("bodies", &FuzzLink::bodies);
}

namespace {

const char* kPrefabs[][2] = {
    {"box", R"({"name": "box", "components": [{"type": "FuzzBody", "settings": {"target": "lid"}}],
                "children": [{"name": "lid"}]})"},
    {"crate", R"({"name": "crate", "children": [{"prefab": "box", "name": "inner"}]})"},
    {"self", R"({"prefab": "self"})"},
};

std::shared_ptr<const engine::scene_format::PrefabFile> FindPrefab(
    const std::string& name, engine::scene_format::LoadError& error) {
  static std::map<std::string, std::shared_ptr<const engine::scene_format::PrefabFile>> cache;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  for (const auto& p : kPrefabs)
    if (name == p[0]) {
      auto file = engine::scene_format::ParsePrefabFile(p[1], name + ".json", error);
      cache[name] = file;
      return file;
    }
  error = {"", "", "a known prefab"};
  return nullptr;
}

// Loads one input. Everything it allocates is freed before it returns, so the fuzzer's
// per-input leak check sees balanced mallocs and frees unless the loader really leaks.
void LoadAndRun(const std::string& text) {
  engine::scene_format::LoadError error;
  auto scene = engine::scene_format::ParseScene(text, "fuzz.json", FindPrefab, error);
  if (!scene) return;
  engine::Engine engine;
  engine::Scene* target = &engine.persistent_scene();
  std::vector<engine::GameObject*> roots;
  if (!engine::scene_format::BuildScene(engine, *target, *scene, error, roots)) {
    for (engine::GameObject* r : roots) engine.Destroy(r);
    engine.Frame(0.02);
    return;
  }
  for (engine::GameObject* r : roots) engine.Activate(r);
  for (int i = 0; i < 3; ++i) engine.Frame(0.02);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = [] {
    engine::log::SetStderrEnabled(false);
    engine::Registry::Global().Add<FuzzBody>();
    engine::Registry::Global().Add<FuzzLink>();
    return true;
  }();
  (void)init;
  LoadAndRun(std::string(reinterpret_cast<const char*>(data), size));
  // The log lines of this input go now, not at the next one: freeing them later would hide a
  // leak of the next input from the per-input check.
  engine::log::ClearCapture();
  return 0;
}
