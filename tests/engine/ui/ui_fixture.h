// A UI test fixture: an engine with the UI system, fonts loaded, and scenes built from JSON.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/scene_format/scene_data.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine::ui::testing {

// Records what bindings deliver.
class Probe : public Component {
  ENGINE_COMPONENT(Probe)
 public:
  int calls = 0;
  bool last_bool = false;
  float last_float = -1;
  void Ping() { ++calls; }
  void TakeBool(bool v) { last_bool = v, ++calls; }
  void TakeFloat(float v) { last_float = v, ++calls; }
};

class UiTest : public ::testing::Test {
 public:
  UiTest();
  void SetScreen(int w, int h) {
    engine.screen().width = w;
    engine.screen().height = h;
  }
  // Builds and activates a scene from JSON objects text ("[...]" of the "objects" array).
  void Load(const std::string& objects_json);
  // Parses and builds; returns the load error ("" when it built).
  scene_format::LoadError TryLoad(const std::string& objects_json, const std::string& file);
  GameObject* Obj(const std::string& path) {
    GameObject* o = engine.FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  template <class T>
  T* Get(const std::string& path) {
    GameObject* o = Obj(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
  Vec2 Centre(const std::string& path) {
    Vec4 r = Get<RectTransform>(path)->screen_rect();
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
  void Click(Vec2 p) {
    ui.InjectPointer(0, PointerPhase::kDown, p);
    ui.InjectPointer(0, PointerPhase::kUp, p);
  }
  void Frame() { engine.Frame(1.0 / 60.0); }

  Engine engine;
  UiSystem ui{engine};
};

// JSON for a widget object with a RectTransform (anchors at `anchor`, size, position).
std::string Widget(const std::string& name, const std::string& components,
                   const std::string& rect = R"("sizeDelta": [100, 100])",
                   const std::string& children = "", bool active = true);

}  // namespace engine::ui::testing
