/*
 * Tests how pointer and keyboard input finds its widget and what a button does with it. The click
 * tests load one button inside a group, a probe that counts the button's calls, and a cover panel
 * placed off to the side. Effects on state and calls are checked straight after the input, whereas
 * colours are read from the draw list after a Frame. The last test moves the selection between
 * buttons at known positions.
 */
#include <functional>

#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

// Two buttons, a cover panel over nothing by default, and a sink that counts clicks.
class Clicks : public UiTest {
 public:
  void SetUp() override { Build(); }
  // Separate from SetUp so that a test can load the scene afresh for each case. The old C and Sink
  // are destroyed first, and sink has to be fetched again because it pointed at the old probe.
  void Build() {
    Load("[{\"name\": \"Sink\", \"components\": [{\"type\": \"Probe\"}]}, " +
         Widget("C", R"({"type": "Canvas"})", "",
                Widget("Group", R"({"type": "CanvasGroup"})",
                       R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0])",
                       Widget("Play",
                              R"({"type": "Image", "settings": {"cornerRadius": 12}},
                                 {"type": "Button", "settings": {"onClick": [
                                   {"target": "Sink", "component": "Probe", "operation": "Ping"}]}})",
                              R"("sizeDelta": [200, 60])",
                              Widget("Label", R"({"type": "Text", "settings": {"text": "Play", "raycastTarget": true}})",
                                     R"("anchorMin": [0, 0], "anchorMax": [1, 1],
                                        "sizeDelta": [0, 0])"))) +
                    "," +
                    Widget("Cover", R"({"type": "Image"}, {"type": "CanvasGroup"})",
                           R"("sizeDelta": [300, 100], "anchoredPosition": [0, 400])")) +
         "]");
    sink = Get<Probe>("Sink");
  }
  // Moves the 300 by 100 cover to the centre, where it hides the whole 200 by 60 button; it comes
  // after Group in the scene and so lies on top.
  void CoverPlay() { Get<RectTransform>("C/Cover")->anchored_position = {0, 0}; }
  Probe* sink = nullptr;
};

TEST_F(Clicks, ReachOnlyActiveVisibleUncoveredInteractableButtons) {
  struct Case {
    const char* what;
    // Works on a Clicks& because the fixture's own members are public: the test class derives from
    // it and could not reach protected ones through a base reference.
    std::function<void(Clicks&)> arrange;
    int clicks;
  };
  const Case cases[] = {
      {"plain", [](Clicks&) {}, 1},
      {"on the label", [](Clicks&) {}, 1},
      {"inactive", [](Clicks& t) { t.Obj("C/Group/Play")->SetActive(false); }, 0},
      {"parent inactive", [](Clicks& t) { t.Obj("C/Group")->SetActive(false); }, 0},
      {"button disabled", [](Clicks& t) { t.Get<Button>("C/Group/Play")->set_enabled(false); }, 0},
      {"not interactable", [](Clicks& t) { t.Get<Button>("C/Group/Play")->interactable = false; }, 0},
      {"group alpha 0", [](Clicks& t) { t.Get<CanvasGroup>("C/Group")->alpha = 0; }, 0},
      {"group faint", [](Clicks& t) { t.Get<CanvasGroup>("C/Group")->alpha = 0.1f; }, 1},
      {"group not interactable",
       [](Clicks& t) { t.Get<CanvasGroup>("C/Group")->interactable = false; }, 0},
      {"covered", [](Clicks& t) { t.CoverPlay(); }, 0},
      {"cover lets rays through",
       [](Clicks& t) {
         t.CoverPlay();
         t.Get<CanvasGroup>("C/Cover")->blocks_raycasts = false;
       },
       1},
      {"cover invisible",
       [](Clicks& t) {
         t.CoverPlay();
         t.Get<CanvasGroup>("C/Cover")->alpha = 0;
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.Destroy(Obj("C"));
    engine.Destroy(Obj("Sink"));
    // A frame completes the destruction, so the old objects are gone before Build loads the same
    // names again.
    Frame();
    Build();
    // Measured before the case is arranged, since some cases switch the button or its group off.
    const Vec2 at = Centre("C/Group/Play");
    c.arrange(*this);
    Frame();
    // The offset (-80, 20) stays inside the button, whose half size is 100 by 30, and over its
    // stretched label. Making a std::string compares the text, where two char pointers would
    // compare addresses.
    Click(std::string(c.what) == "on the label" ? at + Vec2(-80, 20) : at);
    EXPECT_EQ(sink->calls, c.clicks);
    if (c.clicks == 0) {
      EXPECT_FALSE(ui.last_click().accepted);
    }
  }
}

TEST_F(Clicks, CountOnlyWhenPressAndReleaseHitTheSameButton) {
  const Vec2 at = Centre("C/Group/Play");
  ui.InjectPointer(0, PointerPhase::kDown, at);
  EXPECT_TRUE(Get<Button>("C/Group/Play")->pressed());
  // An offset of 500 is well past the half width of 100, so the release misses the button.
  ui.InjectPointer(0, PointerPhase::kMove, at + Vec2(500, 0));
  ui.InjectPointer(0, PointerPhase::kUp, at + Vec2(500, 0));
  EXPECT_EQ(sink->calls, 0);
  EXPECT_FALSE(Get<Button>("C/Group/Play")->pressed());
}

TEST_F(Clicks, HoverAndPressTintTheButton) {
  Button* b = Get<Button>("C/Group/Play");
  b->highlighted_color = {0.5f, 0.5f, 0.5f, 1};
  b->pressed_color = {0.25f, 0.25f, 0.25f, 1};
  const Vec2 at = Centre("C/Group/Play");
  auto first_colour = [&] {
    Frame();
    // Play's image is the first graphic in the scene, so vertex 0 carries the button's tint.
    return ui.draw_lists()[0]->vertices[0].color;
  };
  EXPECT_EQ(first_colour(), Color(1, 1, 1, 1));
  ui.InjectPointer(0, PointerPhase::kMove, at);
  EXPECT_TRUE(b->hovered());
  EXPECT_EQ(first_colour(), Color(0.5f, 0.5f, 0.5f, 1));
  // The pointer is still over the button, so the pressed colour has to win over the highlight.
  ui.InjectPointer(0, PointerPhase::kDown, at);
  EXPECT_EQ(first_colour(), Color(0.25f, 0.25f, 0.25f, 1));
  ui.InjectPointer(0, PointerPhase::kUp, at);
  ui.InjectPointer(0, PointerPhase::kMove, at + Vec2(0, 300));
  EXPECT_FALSE(b->hovered());
  b->interactable = false;
  EXPECT_EQ(first_colour(), b->disabled_color);
}

TEST_F(Clicks, ButtonsAreReachedByKeyboardNavigationAndSubmit) {
  ASSERT_TRUE(ui.Navigate(NavDirection::kDown));  // nothing selected: the first widget
  EXPECT_EQ(ui.selected(), Obj("C/Group/Play"));
  EXPECT_TRUE(ui.Submit());
  EXPECT_EQ(sink->calls, 1);
  Get<Button>("C/Group/Play")->interactable = false;
  ui.Submit();
  EXPECT_EQ(sink->calls, 1);
}

class Navigation : public UiTest {};

TEST_F(Navigation, MovesToTheNearestInteractableWidgetInTheDirection) {
  auto button = [](const std::string& name, int x, int y, bool interactable = true) {
    return Widget(name,
                  std::string(R"({"type": "Image"}, {"type": "Button", "settings": {"interactable": )") +
                      (interactable ? "true" : "false") + "}}",
                  "\"sizeDelta\": [100, 40], \"anchoredPosition\": [" + std::to_string(x) + ", " +
                      std::to_string(y) + "]");
  };
  // A column of three (the middle one disabled) and one to the right of the top.
  Load("[" +
       Widget("C", R"({"type": "Canvas"})", "",
              button("Top", 0, 100) + "," + button("Mid", 0, 0, false) + "," +
                  button("Bottom", 0, -100) + "," + button("Right", 300, 110)) +
       "]");
  ui.SetSelected(Obj("C/Top"));
  ui.Navigate(NavDirection::kDown);
  EXPECT_EQ(ui.selected(), Obj("C/Bottom"));  // skips the disabled one
  ui.Navigate(NavDirection::kDown);
  EXPECT_EQ(ui.selected(), Obj("C/Bottom"));  // nothing further: stays
  ui.Navigate(NavDirection::kUp);
  EXPECT_EQ(ui.selected(), Obj("C/Top"));
  // Right sits 10 higher than Top, so a target need not be exactly level.
  ui.Navigate(NavDirection::kRight);
  EXPECT_EQ(ui.selected(), Obj("C/Right"));
  Obj("C/Bottom")->SetActive(false);
  ui.Navigate(NavDirection::kLeft);
  EXPECT_EQ(ui.selected(), Obj("C/Top"));
  ui.Navigate(NavDirection::kRight);
  // Top was the last candidate to the left, as Mid is disabled and Bottom inactive. No Frame runs
  // before the next move, so the deactivation has to count at once.
  Obj("C/Top")->SetActive(false);
  ui.Navigate(NavDirection::kLeft);
  EXPECT_EQ(ui.selected(), Obj("C/Right"));  // inactive ones are no targets
}

}  // namespace
}  // namespace engine::ui::testing
