/*
 * Runs short input scripts through a ScriptRunner against a live engine, then reads back what the
 * input system and the virtual input report. Each Step runs one engine frame and then the script
 * up to its next wait, so a key or touch command shows in the frame after the one it ran behind.
 * Axis, wheel, tilt and focus commands can be read back at once. The first test covers loading
 * alone, where bad arguments are reported by script name and line.
 */
#include "engine/automation/input_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/input/virtual_input.h"
#include "engine/prefs/pref_store.h"

namespace engine::automation {
namespace {

using input::InputSystem;
using input::Key;
using input::VirtualInput;

class InputCommandsTest : public ::testing::Test {
 protected:
  InputCommandsTest() : input(engine), runner(engine, prefs, 1.0 / 60.0) {
    engine.AddSystem(&input);
    AddInputCommands(runner, input);
  }

  // One frame, then the script's commands up to the next wait.
  void Step() {
    // The frame has to come first: commands run behind frame N, and frame N+1 is the first to see
    // their keys and touches.
    engine.Frame(1.0 / 60.0);
    runner.AfterFrame();
  }

  // Declaration order matters, because input and runner are constructed from the members above
  // them.
  Engine engine;
  InputSystem input;
  PrefStore prefs;
  ScriptRunner runner;
};

TEST_F(InputCommandsTest, BadArgumentsAreReportedBeforeTheFirstFrame) {
  ::testing::internal::CaptureStdout();
  bool loaded = runner.LoadText(
      "tap Escape\nkey-down Foo\naxis Vertical fast\nwheel release\ntouch 10 y\n"
      "focus maybe\ntilt -0.5\n",
      "t.script");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(loaded);
  // Foo is no key, fast and y are no numbers, and maybe is no focus value; all four are reported
  // in one load.
  for (const char* line : {"t.script:2:", "t.script:3:", "t.script:5:", "t.script:6:"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  for (const char* line : {"t.script:1:", "t.script:4:", "t.script:7:"})
    EXPECT_EQ(out.find(line), std::string::npos) << line << " in\n" << out;
  EXPECT_NE(out.find("\"Foo\""), std::string::npos);
}

TEST_F(InputCommandsTest, TapThenHoldAndReleaseKeys) {
  // Step 1 runs the tap and enters wait 3, which ends behind frame 4. Space therefore goes down
  // there, shows on frames 5 and 6, and is released behind frame 6.
  ASSERT_TRUE(runner.LoadText("tap r\nwait 3\nkey-down Space\nwait 2\nkey-up Space\n", "t"));
  std::vector<std::string> seen;
  for (int i = 0; i < 7; ++i) {
    Step();
    std::string f;
    f += input.GetKeyDown(Key::kR) ? "D" : input.GetKeyUp(Key::kR) ? "U" : "-";
    f += input.GetKey(Key::kSpace) ? "S" : "-";
    seen.push_back(f);
  }
  // Frame 1 runs the tap; frame 2 shows it down, frame 3 up. Space is held frames 5-6.
  EXPECT_EQ(seen, (std::vector<std::string>{"--", "D-", "U-", "--", "-S", "-S", "--"}));
  EXPECT_TRUE(runner.finished());
}

TEST_F(InputCommandsTest, AxisWheelTiltAndFocus) {
  ASSERT_TRUE(runner.LoadText(
      "axis Vertical -1\nwheel 0.5\ntilt 0.3\nfocus false\nwait 1\n"
      "axis Vertical release\nwheel release\ntilt release\n",
      "t"));
  Step();
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), -1);
  EXPECT_FLOAT_EQ(VirtualInput::Of(engine).GetWheelAxis(kScriptWheelName), 0.5f);
  EXPECT_NEAR(input.acceleration().x, 0.3f, 1e-6);
  EXPECT_FALSE(engine.has_focus());
  Step();
  // With no key held, the released axis falls back to an idle key axis, which is 0.
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), 0);
  EXPECT_EQ(VirtualInput::Of(engine).GetWheelAxis(kScriptWheelName), 0);
  EXPECT_EQ(input.acceleration(), Vec3(0, 0, -1));
}

TEST_F(InputCommandsTest, TouchReachesTheUiAndTheTouchList) {
  std::vector<std::pair<int, ui::PointerPhase>> ui_events;
  input.AddPointerListener(
      [&](int id, ui::PointerPhase phase, Vec2) { ui_events.emplace_back(id, phase); });
  ASSERT_TRUE(runner.LoadText("touch 100 50\nwait 1\ntouch 120 50\nwait 1\ntouch-end\n", "t"));
  Step();
  Step();
  // The second touch command has already run behind this frame, yet the list still shows the first
  // position and kBegan, because touches change only when a frame runs.
  ASSERT_EQ(input.touch_count(), 1);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(100, 50));
  EXPECT_EQ(input.GetTouch(0).phase, input::TouchPhase::kBegan);
  Step();
  EXPECT_EQ(input.GetTouch(0).phase, input::TouchPhase::kMoved);
  Step();
  EXPECT_EQ(input.GetTouch(0).phase, input::TouchPhase::kEnded);
  using P = ui::PointerPhase;
  EXPECT_EQ(ui_events, (std::vector<std::pair<int, P>>{{0, P::kDown}, {0, P::kMove}, {0, P::kUp}}));
}

}  // namespace
}  // namespace engine::automation
