#include <cstdio>

#include "engine/automation/script_runner.h"
#include "engine/automation/ui_commands.h"
#include "engine/prefs/pref_store.h"
#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

class UiCommands : public UiTest {
 protected:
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
    automation::AddUiCommands(runner, ui);
  }
  // Runs a script to its end, frame by frame; returns the runner's exit code.
  int Run(const std::string& script) {
    EXPECT_TRUE(runner.LoadText(script, "test.script"));
    runner.AfterFrame();
    for (int i = 0; i < 100 && !runner.finished(); ++i) {
      Frame();
      runner.AfterFrame();
    }
    return runner.Report();
  }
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
  EXPECT_EQ(runner.passed(), 5);
  EXPECT_EQ(runner.failed(), 0);
}

TEST_F(UiCommands, ClicksThatReachNothingAreFailedChecks) {
  EXPECT_EQ(Run("click C/Off\n"
                "click C/Hidden\n"
                "click Nowhere\n"
                "expect-text C/Go Stop\n"),
            1);
  EXPECT_EQ(runner.failed(), 4);
  EXPECT_EQ(Get<Text>("C/Go/Label")->text, "Go");
}

}  // namespace
}  // namespace engine::ui::testing
