/*
 * Runs automation scripts against a small canvas and checks what the runner counts as passed and
 * failed. The fixture builds one working button, one that is not interactable and one that is
 * inactive, then registers the UI commands. Run() loads a script and alternates engine frames with
 * runner steps until it ends, returning 0 when the checks held and 1 when some failed.
 */
#include <cstdio>

#include "engine/automation/script_runner.h"
#include "engine/automation/ui_commands.h"
#include "engine/prefs/pref_store.h"
#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

class UiCommands : public UiTest {
 protected:
  // Pressing Go rewrites its own label to "Going", which gives the scripts a visible trace of a
  // click that arrived. Off sits 200 units above Go, clear of it until a test moves it.
  void SetUp() override {
    Load("[{\"name\": \"Sink\", \"components\": [{\"type\": \"Probe\"}]}, " +
         Widget("C", R"({"type": "Canvas"})", "",
                Widget("Go",
                       R"({"type": "Image"}, {"type": "Button", "settings": {"onClick": [
                           {"target": "C/Go/Label", "component": "Text", "operation": "SetText",
                            "argument": "Going"}]}})",
                       R"("sizeDelta": [200, 60])",
                       Widget("Label", R"({"type": "Text", "settings": {"text": "Go"}})")) +
                    "," +
                    Widget("Off", R"({"type": "Image"}, {"type": "Button", "settings":
                                     {"interactable": false}})",
                           R"("sizeDelta": [100, 60], "anchoredPosition": [0, 200])") +
                    "," +
                    Widget("Hidden", R"({"type": "Image"}, {"type": "Button"})",
                           R"("sizeDelta": [100, 60], "anchoredPosition": [300, 0])", "",
                           false)) +
         "]");
    // LoadText() already rejects bad arguments, so the commands must be registered before a script
    // is loaded.
    automation::AddUiCommands(runner, ui);
  }
  // Runs a script to its end, frame by frame; returns the runner's exit code.
  int Run(const std::string& script) {
    EXPECT_TRUE(runner.LoadText(script, "test.script"));
    runner.AfterFrame();
    // The limit ends a script that is stuck: 100 frames are about 1.7 seconds of engine time.
    for (int i = 0; i < 100 && !runner.finished(); ++i) {
      Frame();
      runner.AfterFrame();
    }
    return runner.Report();
  }
  // Declared before runner, whose constructor takes it, because members are built in order of
  // declaration.
  PrefStore prefs;
  automation::ScriptRunner runner{engine, prefs, 1.0 / 60.0};
};

TEST_F(UiCommands, ClickThroughTheEventSystemAndCheckTexts) {
  EXPECT_EQ(Run("expect-text C/Go Go\n"
                "expect-interactable C/Go true\n"
                "expect-interactable C/Off false\n"
                "click C/Go\n"
                "expect-text C/Go/Label Going\n"
                "wait-until 1 expect-text C/Go/Label Going\n"),
            0);
  // Six commands give five passes: a click that succeeds isn't counted as a check.
  EXPECT_EQ(runner.passed(), 5);
  EXPECT_EQ(runner.failed(), 0);
}

TEST_F(UiCommands, ClicksThatReachNothingAreFailedChecks) {
  EXPECT_EQ(Run("click C/Off\n"
                "click C/Hidden\n"
                "click Nowhere\n"
                "expect-text C/Go Stop\n"),
            1);
  // Each line adds one failure, so the script carries on after a failed command.
  EXPECT_EQ(runner.failed(), 4);
  EXPECT_EQ(Get<Text>("C/Go/Label")->text, "Go");
}

TEST_F(UiCommands, OverlapWithAWidgetNobodyCanPressIsFine) {
  // Around the canvas centre Off now covers x 0 to 100 and y -10 to 50, and Go covers -100 to 100
  // and -30 to 30, so they share 100 by 40 units.
  Get<RectTransform>("C/Off")->anchored_position = {50, 20};
  EXPECT_EQ(Run("expect-no-overlap C\n"), 0);
}

TEST_F(UiCommands, OverlappingPressableWidgetsFailTheLayoutCheck) {
  Get<RectTransform>("C/Off")->anchored_position = {50, 20};
  Get<Button>("C/Off")->interactable = true;
  EXPECT_EQ(Run("expect-no-overlap C\n"), 1);
  EXPECT_EQ(runner.failed(), 1);
}

TEST_F(UiCommands, ScreenSizeTakesOnlyASaneSize) {
  EXPECT_EQ(Run("screen-size 800x480\n"), 0);
  EXPECT_EQ(engine.screen().width, 800);
  EXPECT_EQ(engine.screen().height, 480);
  // A missing height and a size that is too small are both refused while loading, before anything
  // runs.
  EXPECT_FALSE(runner.LoadText("screen-size 800\n", "bad.script"));
  EXPECT_FALSE(runner.LoadText("screen-size 8x8\n", "bad.script"));
}

}  // namespace
}  // namespace engine::ui::testing
