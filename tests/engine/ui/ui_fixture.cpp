/*
 * Implements the shared UI fixture: it registers the component types, attaches the UI system and
 * turns JSON text into live objects. Widget() writes the JSON, TryLoad() parses, builds and
 * activates it, and Load() adds a check and one frame so that tests start from a laid-out scene.
 */
#include "ui_fixture.h"

#include "engine/core/log.h"
#include "engine/scene_format/scene_builder.h"
#include "engine/scene_format/scene_parser.h"
#include "engine/ui/font.h"
#include "engine/ui/register_components.h"

namespace engine::ui::testing {

// Bindings in scene JSON, such as onClick, refer to operations by these names.
void Probe::Reflect(TypeBuilder<Probe>& t) {
  t.Operation("Ping", &Probe::Ping);
  t.Operation("TakeBool", &Probe::TakeBool);
  t.Operation("TakeFloat", &Probe::TakeFloat);
}

UiTest::UiTest() {
  RegisterComponents();
  Registry::Global().Add<Probe>();
  std::string error;
  // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
  // constructor doesn't allow.
  EXPECT_TRUE(LoadDefaultFonts(error)) << error;
  engine.AddSystem(&ui);
  SetScreen(1280, 720);
}

scene_format::LoadError UiTest::TryLoad(const std::string& objects_json, const std::string& file) {
  scene_format::LoadError error;
  auto data = scene_format::ParseScene("{\"objects\": " + objects_json + "}", file,
                                       [](const std::string&, scene_format::LoadError& e) {
                                         e.expected = "no prefabs in UI tests";
                                         return nullptr;
                                       },
                                       error);
  if (!data) return error;
  std::vector<GameObject*> roots;
  Scene* scene = engine.scenes().current_scene();
  if (!scene) scene = &engine.persistent_scene();
  if (!scene_format::BuildScene(engine, *scene, *data, error, roots)) {
    // A failed build may leave some roots behind; they are destroyed so the engine isn't left with
    // half a scene.
    for (GameObject* r : roots) engine.Destroy(r);
    return error;
  }
  // Activation waits until the whole scene is built.
  for (GameObject* r : roots) engine.Activate(r);
  return {};
}

void UiTest::Load(const std::string& objects_json) {
  scene_format::LoadError e = TryLoad(objects_json, "test.json");
  // An empty `expected` means success. On failure this returns from Load() alone, and the calling
  // test goes on.
  ASSERT_TRUE(e.expected.empty()) << e.ToString();
  Frame();
}

// The pieces are pasted in unescaped: rect goes inside the settings braces, while components and
// children must be comma-separated JSON objects.
std::string Widget(const std::string& name, const std::string& components,
                   const std::string& rect, const std::string& children, bool active) {
  std::string s = "{\"name\": \"" + name + "\", \"active\": " + (active ? "true" : "false") +
                  ", \"components\": [{\"type\": \"RectTransform\", \"settings\": {" + rect + "}}";
  if (!components.empty()) s += ", " + components;
  s += "]";
  if (!children.empty()) s += ", \"children\": [" + children + "]";
  return s + "}";
}

}  // namespace engine::ui::testing
