/*
 * Tests how widgets report changes through bindings written in the scene, each naming a target
 * object, a component and an operation. The shared scene holds a toggle, a slider and a button
 * that call one probe, whose call count and last received values the tests read. A call is visible
 * straight after the input that caused it, while visuals derived from the value are checked after
 * a Frame. Two parameterised suites cover targets destroyed at run time and bindings refused at
 * load time.
 */
#include "engine/core/log.h"
#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

class Bindings : public UiTest {
 protected:
  void SetUp() override {
    Load("[{\"name\": \"Sink\", \"components\": [{\"type\": \"Probe\"}]}, " +
         Widget("C", R"({"type": "Canvas"})", "",
                Widget("Sound",
                       R"({"type": "Image"}, {"type": "Toggle", "settings": {"isOn": true,
                           "graphic": "C/Sound/Check", "onValueChanged": [
                           {"target": "Sink", "component": "Probe", "operation": "TakeBool"}]}})",
                       R"("sizeDelta": [60, 60], "anchoredPosition": [0, 200])",
                       Widget("Check", R"({"type": "Image"})", R"("sizeDelta": [30, 30])")) +
                    "," +
                    Widget("Volume",
                           R"({"type": "Image"}, {"type": "Slider", "settings": {
                               "minValue": 0, "maxValue": 10, "value": 5,
                               "fillRect": "C/Volume/Fill", "onValueChanged": [
                               {"target": "Sink", "component": "Probe", "operation": "TakeFloat"}]}})",
                           R"("sizeDelta": [400, 40])",
                           Widget("Fill", R"({"type": "Image"})",
                                  R"("anchorMin": [0, 0], "anchorMax": [0.5, 1],
                                     "sizeDelta": [0, 0])")) +
                    "," +
                    Widget("Seven",
                           R"({"type": "Image"}, {"type": "Button", "settings": {"onClick": [
                               {"target": "Sink", "component": "Probe", "operation": "TakeFloat",
                                "argument": 7}]}})",
                           R"("sizeDelta": [60, 60], "anchoredPosition": [0, -200])")) +
         "]");
    sink = Get<Probe>("Sink");
  }
  // Points at a component that lives in the scene: after Sink is destroyed it may be read until
  // the frame ends and not later.
  Probe* sink = nullptr;
};

TEST_F(Bindings, ToggleClicksFlipTheStateAndPassTheNewBool) {
  Toggle* t = Get<Toggle>("C/Sound");
  Click(Centre("C/Sound"));
  EXPECT_FALSE(t->is_on);
  EXPECT_EQ(sink->calls, 1);
  EXPECT_FALSE(sink->last_bool);
  // The click changes is_on at once, but the checkmark's visibility is checked after a frame has
  // applied it.
  Frame();
  EXPECT_EQ(Get<Graphic>("C/Sound/Check")->visibility(), 0.0f);  // checkmark hidden
  Click(Centre("C/Sound"));
  EXPECT_TRUE(sink->last_bool);
  EXPECT_EQ(sink->calls, 2);
  t->SetIsOn(true);  // no change: no call
  EXPECT_EQ(sink->calls, 2);
}

TEST_F(Bindings, SliderPassesTheFloatFromPressDragAndNavigation) {
  Slider* s = Get<Slider>("C/Volume");
  // The rectangle is x, y, width, height, so a press at 0.3 of the width means 0 + 0.3 * (10 - 0)
  // = 3.
  const Vec4 r = Get<RectTransform>("C/Volume")->screen_rect();
  ui.InjectPointer(0, PointerPhase::kDown, {r.x + r.z * 0.3f, r.y + r.w / 2});
  EXPECT_NEAR(s->value, 3, 1e-4f);
  EXPECT_NEAR(sink->last_float, 3, 1e-4f);
  ui.InjectPointer(0, PointerPhase::kMove, {r.x + r.z * 0.8f, r.y + 500});  // drags off it too
  EXPECT_NEAR(sink->last_float, 8, 1e-4f);
  ui.InjectPointer(0, PointerPhase::kMove, {r.x + r.z * 2, r.y});
  EXPECT_NEAR(sink->last_float, 10, 1e-4f);  // clamped
  ui.InjectPointer(0, PointerPhase::kUp, {r.x + r.z * 2, r.y});
  EXPECT_EQ(ui.selected(), Obj("C/Volume"));
  // The slider is selected after the press above, so navigation steps its value from 10 to 9
  // instead of looking for another widget.
  ui.Navigate(NavDirection::kLeft);
  EXPECT_NEAR(sink->last_float, 9, 1e-4f);
  Frame();
  // The fill follows the value.
  EXPECT_NEAR(Get<RectTransform>("C/Volume/Fill")->anchor_max.x, 0.9f, 1e-4f);
  const int calls = sink->calls;
  s->whole_numbers = true;
  s->SetValue(9.2f);  // rounds to the same value: no call
  EXPECT_EQ(sink->calls, calls);
}

TEST_F(Bindings, AWrittenArgumentIsPassedInsteadOfTheValue) {
  Click(Centre("C/Seven"));
  EXPECT_NEAR(sink->last_float, 7, 1e-4f);
}

// A binding's target and a widget's field to an object destroyed in this frame or an earlier
// one: no call, one error line for the binding, and the widget goes on without it.
class GoneTargets : public Bindings, public ::testing::WithParamInterface<bool> {};

TEST_P(GoneTargets, AreNotCalled) {
  const bool same_frame = GetParam();
  // Lines captured earlier could otherwise satisfy the checks below.
  engine::log::ClearCapture();
  engine.Destroy(Obj("Sink"));
  engine.Destroy(Obj("C/Sound/Check"));
  // After this frame the objects are really gone; without it they are still in memory, and the
  // bindings must refuse them all the same.
  if (!same_frame) Frame();
  Click(Centre("C/Seven"));
  Click(Centre("C/Sound"));
  // In the other case the frame above has already ended the probe's life, so the pointer must not
  // be read.
  if (same_frame) {
    EXPECT_EQ(sink->calls, 0);  // still in memory until the frame ends
  }
  Frame();
  EXPECT_TRUE(engine::log::CaptureContains("ui: binding Probe.TakeFloat has no target"));
  EXPECT_TRUE(engine::log::CaptureContains("ui: binding Probe.TakeBool has no target"));
  // The toggle was loaded on, so one click must leave it off even though its checkmark and its
  // target are gone.
  EXPECT_FALSE(Get<Toggle>("C/Sound")->is_on);
}

INSTANTIATE_TEST_SUITE_P(SameFrameOrEarlier, GoneTargets, ::testing::Bool());

struct BrokenBinding {
  const char* what;
  // Raw JSON, put in as the one element of onClick, so it need not be an object.
  const char* binding;
  const char* expected_part;
};

class BrokenBindings : public UiTest, public ::testing::WithParamInterface<BrokenBinding> {};

TEST_P(BrokenBindings, AreLoadErrorsNamingTheFileAndPointer) {
  const BrokenBinding& c = GetParam();
  scene_format::LoadError e = TryLoad(
      "[{\"name\": \"Sink\", \"components\": [{\"type\": \"Probe\"}]}, " +
          Widget("C", R"({"type": "Canvas"})", "",
                 Widget("B",
                        std::string(R"({"type": "Image"}, {"type": "Button", "settings": {"onClick": [)") +
                            c.binding + "]}}")) +
          "]",
      "menu.json");
  EXPECT_EQ(e.file, "menu.json") << c.what;
  // Sink is object 0 and C is object 1. Widget puts one component ahead of those given, so Image
  // is 1 and Button is 2. The pointer ends at the list, without an index for the element.
  EXPECT_EQ(e.pointer, "/objects/1/children/0/components/2/settings/onClick") << c.what;
  EXPECT_NE(e.expected.find(c.expected_part), std::string::npos) << c.what << ": " << e.ToString();
}

// The third case fails although C and the Probe type both exist, because C carries no Probe; the
// last puts a bare string where an object belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenBindings,
    ::testing::Values(
        BrokenBinding{"unknown component",
                      R"({"target": "Sink", "component": "Nope", "operation": "Ping"})", "Nope"},
        BrokenBinding{"unknown operation",
                      R"({"target": "Sink", "component": "Probe", "operation": "Pong"})", "Pong"},
        BrokenBinding{"component not on the target",
                      R"({"target": "C", "component": "Probe", "operation": "Ping"})",
                      "has none"},
        BrokenBinding{"unresolved target",
                      R"({"target": "Ghost", "component": "Probe", "operation": "Ping"})",
                      "does not resolve"},
        BrokenBinding{"argument of the wrong type",
                      R"({"target": "Sink", "component": "Probe", "operation": "TakeBool",
                          "argument": "yes"})",
                      "a bool"},
        BrokenBinding{"unknown key",
                      R"({"target": "Sink", "component": "Probe", "operation": "Ping", "arg": 1})",
                      "\"arg\""},
        BrokenBinding{"not an object", R"("Sink.Ping")", "a binding"}));

}  // namespace
}  // namespace engine::ui::testing
