// UI layout and batching cost: labels whose text changes every frame, and a menu-sized
// frame of 300 widgets. Reports the CPU time of UiSystem::Update (layout + batching).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_components.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace engine;
using namespace engine::ui;

// The world both benchmarks build on. `engine` is declared before `ui` because UiSystem is
// constructed from it; reverse destruction then lets the engine outlive the UI system.
struct Scene {
  Engine engine;
  UiSystem ui{engine};
  GameObject* canvas = nullptr;
  std::vector<Text*> labels;
  std::vector<CanvasGroup*> groups;

  Scene() {
    RegisterComponents();
    std::string error;
    if (!LoadDefaultFonts(error)) std::fprintf(stderr, "%s\n", error.c_str());
    engine.screen().width = 1920;
    engine.screen().height = 1080;
    canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // Anchors and pivot sit at (0, 1), the parent's top-left corner, and y is negated, so callers
  // count positions down from the top: {50, 18} becomes an anchored position of (50, -18).
  GameObject* Widget(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = engine.CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchor_min = rt->anchor_max = {0, 1};
    rt->pivot = {0, 1};
    rt->anchored_position = {pos.x, -pos.y};
    rt->size_delta = size;
    return o;
  }
};

// 1,000 labels in a 25 x 40 grid, every one showing a new number each frame.
void BM_ThousandChangingLabels(benchmark::State& state) {
  Scene s;
  for (int i = 0; i < 1000; ++i) {
    GameObject* o = s.Widget("L" + std::to_string(i), s.canvas,
                             {static_cast<float>(i % 25) * 50, static_cast<float>(i / 25) * 18},
                             {50, 18});
    Text* t = o->AddComponent<Text>();
    t->font_size = 14;
    t->wrap = false;
    s.labels.push_back(t);
  }
  std::vector<std::string> pool;
  // The strings are made before timing starts, so the loop does not measure number formatting.
  // Values stay within 10000 to 99999, which keeps each label at five digits: i = 12 gives 10000 +
  // 95028 % 90000 = 15028.
  for (int i = 0; i < 97; ++i) pool.push_back(std::to_string(10000 + i * 7919 % 90000));
  s.ui.Update();  // bakes the glyphs once
  size_t frame = 0;
  for (auto _ : state) {
    ++frame;
    // Neighbouring pool entries differ, so moving the index by one per frame changes every text:
    // label 0 shows 17919 in frame 1 and 25838 in frame 2.
    for (size_t i = 0; i < s.labels.size(); ++i) s.labels[i]->text = pool[(frame + i) % pool.size()];
    s.ui.Update();
    benchmark::DoNotOptimize(s.ui.draw_lists()[0]->vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(s.ui.draw_lists()[0]->vertices.size());
  state.counters["refreshed"] = s.ui.graphics_refreshed();
}
BENCHMARK(BM_ThousandChangingLabels)->Unit(benchmark::kMicrosecond);

// 100 buttons (rounded panel + label) and 100 panels: 300 widgets. `changing` selects the
// kind of frame: 0 nothing changed, 1 one opacity group fading (all 300 recoloured).
void BM_ThreeHundredWidgets(benchmark::State& state) {
  Scene s;
  GameObject* root = s.Widget("Root", s.canvas, {0, 0}, {1280, 720});
  auto* group = root->AddComponent<CanvasGroup>();
  for (int i = 0; i < 100; ++i) {
    // Cells are 120 x 70: i = 37 is column 7, row 3, at (840, 210). The bar starts 62 below the
    // button's top and is 6 high, so it ends at 68, inside the row.
    Vec2 pos{static_cast<float>(i % 10) * 120, static_cast<float>(i / 10) * 70};
    GameObject* b = s.Widget("B" + std::to_string(i), root, pos, {110, 60});
    auto* img = b->AddComponent<ImageGraphic>();
    img->corner_radius = 12;
    b->AddComponent<Button>();
    GameObject* l = s.Widget("Label", b, {0, 0}, {110, 60});
    auto* t = l->AddComponent<Text>();
    t->text = "Button " + std::to_string(i);
    t->alignment = TextAnchor::kMiddleCenter;
    t->font_size = 18;
    GameObject* p = s.Widget("P" + std::to_string(i), root, pos + Vec2(0, 62), {110, 6});
    auto* bar = p->AddComponent<ImageGraphic>();
    bar->fill_amount = 0.5f;
  }
  // Does the first layout outside the timed loop; with argument 0 the loop then measures updates
  // with nothing to change.
  s.ui.Update();
  const bool fading = state.range(0) == 1;
  int frame = 0;
  for (auto _ : state) {
    // Steps alpha from 0.5 up to about 0.99 and back to 0.5 at each 60th frame (frame 30 gives
    // 0.75), so no two consecutive frames share a value.
    if (fading) group->alpha = 0.5f + 0.5f * static_cast<float>(++frame % 60) / 60.0f;
    s.ui.Update();
    benchmark::DoNotOptimize(s.ui.draw_lists()[0]->vertices.data());
  }
  state.counters["commands"] = static_cast<double>(s.ui.draw_lists()[0]->commands.size());
}
BENCHMARK(BM_ThreeHundredWidgets)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
