/*
 * Feeds synthetic SDL events and script calls into an InputSystem and checks the state it
 * publishes after engine frames. Events are queued up between frames; key edges, smoothed axes and
 * touch phases are read once a frame has run, while navigation and pointer listeners are checked
 * as ordered lists of calls. Several sources can hold the same key, and many tests check that it
 * stays down until the last of them lets go. Log capture is global state, so the test that
 * silences stderr turns it back on.
 */
#include "engine/input/input_system.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "sdl_events.h"

namespace engine::input {
namespace {

using namespace engine::input::testing;

// Key axes move at 3 units per second by default, so one step is worth 0.06 and ten steps 0.6.
// Most expected axis values here follow from that.
constexpr double kStep = 0.02;

// The engine is given a pointer to input, and input is built from the engine, so engine must stay
// declared first.
class InputTest : public ::testing::Test {
 protected:
  InputTest() : input(engine) { engine.AddSystem(&input); }
  void Send(const SDL_Event& e) { input.HandleEvent(e); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kStep);
  }

  Engine engine;
  InputSystem input;
};

// ---- Key axes -------------------------------------------------------------------------------

struct Phase {
  // The complete set of keys down during this phase, not just the newly pressed ones; an empty
  // list means everything is released.
  std::vector<SDL_Scancode> held;
  int frames;
};
// The expected values are read after the last phase: expected is the smoothed axis, expected_raw
// the key direction without smoothing.
struct AxisCase {
  const char* name;
  const char* axis;
  std::vector<Phase> phases;
  float expected;
  float expected_raw;
};

TEST_F(InputTest, KeyAxesMoveAtFixedRatesAndSnapOnReversal) {
  const auto R = SDL_SCANCODE_RIGHT, L = SDL_SCANCODE_LEFT;
  // Sixty frames would add up to 3.6, so the axis is clamped at 1. Ten released frames then take
  // off 0.6 and leave 0.4. On reversal the value drops from 1 to 0 at once and moves one step,
  // giving -0.06 instead of 0.94.
  const AxisCase cases[] = {
      {"press", "Horizontal", {{{R}, 10}}, 0.6f, 1},
      {"hold reaches full and stays", "Horizontal", {{{R}, 60}}, 1.0f, 1},
      {"release falls back at gravity", "Horizontal", {{{R}, 60}, {{}, 10}}, 0.4f, 0},
      {"release settles at 0", "Horizontal", {{{R}, 60}, {{}, 60}}, 0.0f, 0},
      {"reversal snaps through 0", "Horizontal", {{{R}, 60}, {{L}, 1}}, -0.06f, -1},
      {"both keys count as none", "Horizontal", {{{R}, 60}, {{R, L}, 10}}, 0.4f, 0},
      {"A is left", "Horizontal", {{{SDL_SCANCODE_A}, 5}}, -0.3f, -1},
      {"W is up", "Vertical", {{{SDL_SCANCODE_W}, 10}}, 0.6f, 1},
      {"down arrow", "Vertical", {{{SDL_SCANCODE_DOWN}, 10}}, -0.6f, -1},
      {"horizontal keys leave vertical alone", "Vertical", {{{R}, 10}}, 0.0f, 0},
  };
  // Every case gets its own engine and input, so no smoothed value or held key leaks into the next
  // one.
  for (const AxisCase& c : cases) {
    Engine e;
    InputSystem in(e);
    e.AddSystem(&in);
    std::vector<SDL_Scancode> down;
    for (const Phase& p : c.phases) {
      // Old keys go up and new ones down before any frame runs, so a reversal never passes through
      // a frame with no key held. A key in both phases is released and pressed again.
      for (SDL_Scancode k : down) in.HandleEvent(KeyEvent(k, false));
      for (SDL_Scancode k : p.held) in.HandleEvent(KeyEvent(k, true));
      down = p.held;
      for (int i = 0; i < p.frames; ++i) e.Frame(kStep);
    }
    EXPECT_NEAR(in.GetAxis(c.axis), c.expected, 1e-4) << c.name;
    EXPECT_EQ(in.GetAxisRaw(c.axis), c.expected_raw) << c.name;
  }
}

TEST(StepKeyAxis, UsesTheGivenRates) {
  // The first rate applies when moving towards a pressed direction, the second when falling back
  // to 0: 10 * 0.05 rises by 0.5, and 5 * 0.05 takes 1 down to 0.75.
  AxisRates fast{10, 5};
  EXPECT_NEAR(StepKeyAxis(0, 1, 0.05f, fast), 0.5f, 1e-6);
  EXPECT_NEAR(StepKeyAxis(1, 0, 0.05f, fast), 0.75f, 1e-6);
  EXPECT_NEAR(StepKeyAxis(-0.5f, 1, 0.05f, fast), 0.5f, 1e-6);  // snap, then rise
  EXPECT_EQ(StepKeyAxis(0.3f, 1, -1, fast), 0.3f);               // no time, no change
}

TEST_F(InputTest, AxisSmoothingRunsOnUnscaledTime) {
  // A paused game has a time scale of 0, yet ten frames must still move the axis by the usual 0.6,
  // so menus can read it.
  engine.time().set_time_scale(0);
  Send(KeyEvent(SDL_SCANCODE_RIGHT, true));
  Frames(10);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0.6f, 1e-4);
}

TEST_F(InputTest, UnknownAxisReadsZeroAndIsReportedOnce) {
  // The error is expected, so it is kept off stderr and counted from the capture, which is cleared
  // first to drop lines from earlier tests.
  log::SetStderrEnabled(false);
  log::ClearCapture();
  Send(KeyEvent(SDL_SCANCODE_RIGHT, true));
  Frames(5);
  // The misspelling is deliberate. The smoothed and the raw read use the same unknown name, and
  // together they may log only one error.
  EXPECT_EQ(input.GetAxis("Horizonal"), 0);
  EXPECT_EQ(input.GetAxisRaw("Horizonal"), 0);
  int errors = 0;
  for (const LogLine& l : log::CapturedLines()) errors += l.level == LogLevel::kError;
  EXPECT_EQ(errors, 1);
  log::SetStderrEnabled(true);
}

// ---- Gamepad --------------------------------------------------------------------------------

TEST_F(InputTest, StickIsUsedDirectlyPastTheDeadZone) {
  // 0.15 reads as 0 and 0.6 as 0.5, which fits a dead zone of 0.2 with the rest stretched over the
  // full range: (0.6 - 0.2) / 0.8 = 0.5.
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.15f));
  Frames(1);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0);
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f));
  // SDL stick Y grows downwards while Vertical grows upwards, so the sign flips.
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -1.0f));  // pushed up
  Frames(1);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0.5f, 1e-3);
  EXPECT_NEAR(input.GetAxisRaw("Horizontal"), 0.5f, 1e-3);
  EXPECT_NEAR(input.GetAxis("Vertical"), 1.0f, 1e-3);
  // A key held against the stick wins once its smoothed value is the larger.
  Send(KeyEvent(SDL_SCANCODE_LEFT, true));
  // After one frame the key axis is only at -0.06, smaller in size than the stick's 0.5. Twenty
  // more frames bring it to the -1 limit, and it takes over.
  Frames(1);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0.5f, 1e-3);
  Frames(20);
  EXPECT_NEAR(input.GetAxis("Horizontal"), -1.0f, 1e-3);
}

TEST_F(InputTest, DpadAndButtonsActAsKeysAndNavigate) {
  std::vector<NavCommand> nav;
  input.AddNavigationListener([&](NavCommand c) { nav.push_back(c); });
  Send(PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true));
  // The d-pad goes through the same smoothing as a keyboard arrow, hence 0.6 after ten frames and
  // not an immediate 1.
  Frames(10);
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0.6f, 1e-4);
  EXPECT_TRUE(input.GetKey(Key::kRight));
  Send(PadButton(SDL_CONTROLLER_BUTTON_A, true));
  Send(PadButton(SDL_CONTROLLER_BUTTON_B, true));
  Frames(1);
  EXPECT_TRUE(input.GetKeyDown(Key::kReturn));
  EXPECT_TRUE(input.GetKeyDown(Key::kEscape));
  // A stick flick navigates once until it comes back.
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0.9f));
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0.7f));
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0.1f));
  Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0.9f));
  // The stick events need no frame to navigate. 0.9 sends kDown, 0.7 is still the same flick, 0.1
  // re-arms it, and the second 0.9 sends kDown again.
  EXPECT_EQ(nav, (std::vector<NavCommand>{NavCommand::kRight, NavCommand::kSubmit,
                                          NavCommand::kCancel, NavCommand::kDown,
                                          NavCommand::kDown}));
}

TEST_F(InputTest, KeyHeldThroughTwoPadsStaysDownUntilBothRelease) {
  // Start and B both act as Escape. Holds are kept per pad, so pad 1 letting go must not release
  // what pad 2 still holds.
  Send(PadButton(SDL_CONTROLLER_BUTTON_START, true, 1));
  Send(PadButton(SDL_CONTROLLER_BUTTON_B, true, 2));
  Send(PadButton(SDL_CONTROLLER_BUTTON_START, false, 1));
  Frames(1);
  EXPECT_TRUE(input.GetKey(Key::kEscape));
  Send(PadButton(SDL_CONTROLLER_BUTTON_B, false, 2));
  Frames(1);
  EXPECT_TRUE(input.GetKeyUp(Key::kEscape));
}

// ---- Keys -----------------------------------------------------------------------------------

struct KeyFrame {
  // What GetKeyDown, GetKey and GetKeyUp return for one key after one frame.
  bool down, held, up;
};

// Samples the key after each frame, so entry 0 is the first frame that sees input sent before the
// call.
std::vector<KeyFrame> Watch(Engine& e, InputSystem& in, Key key, int frames) {
  std::vector<KeyFrame> out;
  for (int i = 0; i < frames; ++i) {
    e.Frame(kStep);
    out.push_back({in.GetKeyDown(key), in.GetKey(key), in.GetKeyUp(key)});
  }
  return out;
}

// EXPECT_EQ on vectors of KeyFrame needs this comparison, and the stream operator below lets a
// failure print readable flags such as {110}.
bool operator==(const KeyFrame& a, const KeyFrame& b) {
  return std::tie(a.down, a.held, a.up) == std::tie(b.down, b.held, b.up);
}
std::ostream& operator<<(std::ostream& os, const KeyFrame& f) {
  return os << "{" << f.down << f.held << f.up << "}";
}

TEST_F(InputTest, TapIsDownOneFrameAndUpTheNext) {
  const std::vector<KeyFrame> tap = {{true, true, false}, {false, false, true},
                                     {false, false, false}};
  input.ScriptTap(Key::kR);
  EXPECT_EQ(Watch(engine, input, Key::kR, 3), tap);
  // A real key pressed and released between two frames behaves the same.
  Send(KeyEvent(SDL_SCANCODE_SPACE, true));
  Send(KeyEvent(SDL_SCANCODE_SPACE, false));
  // Both events arrive before one frame. The release has to wait for the next frame, otherwise the
  // game would never see the key go down.
  EXPECT_EQ(Watch(engine, input, Key::kSpace, 3), tap);
}

TEST_F(InputTest, HeldKeyIsDownOnlyOnItsFirstFrame) {
  input.ScriptKeyDown(Key::kSpace);
  // If this repeat counted as a keyboard press, the keyboard would hold Space too, and ScriptKeyUp
  // below could not release it.
  Send(KeyEvent(SDL_SCANCODE_SPACE, true, /*repeat=*/true));  // repeats change nothing
  EXPECT_EQ(Watch(engine, input, Key::kSpace, 3),
            (std::vector<KeyFrame>{{true, true, false}, {false, true, false},
                                   {false, true, false}}));
  input.ScriptKeyUp(Key::kSpace);
  EXPECT_EQ(Watch(engine, input, Key::kSpace, 2),
            (std::vector<KeyFrame>{{false, false, true}, {false, false, false}}));
}

TEST_F(InputTest, EscapeAndBackAreOneKey) {
  int cancels = 0;
  input.AddNavigationListener([&](NavCommand c) { cancels += c == NavCommand::kCancel; });
  Send(KeyEvent(SDL_SCANCODE_AC_BACK, true));
  Frames(1);
  EXPECT_TRUE(input.GetKeyDown(Key::kEscape));
  // Escape goes down before Back comes up, so the shared key always has a holder: no up edge, no
  // second down edge, and only one cancel.
  Send(KeyEvent(SDL_SCANCODE_ESCAPE, true));
  Send(KeyEvent(SDL_SCANCODE_AC_BACK, false));
  Frames(1);
  EXPECT_TRUE(input.GetKey(Key::kEscape));
  EXPECT_FALSE(input.GetKeyDown(Key::kEscape));
  EXPECT_FALSE(input.GetKeyUp(Key::kEscape));
  Send(KeyEvent(SDL_SCANCODE_ESCAPE, false));
  Frames(1);
  EXPECT_TRUE(input.GetKeyUp(Key::kEscape));
  EXPECT_EQ(cancels, 1);
}

TEST_F(InputTest, FocusLossReleasesKeyboardKeysButNotScriptHolds) {
  Send(KeyEvent(SDL_SCANCODE_RIGHT, true));
  input.ScriptKeyDown(Key::kSpace);
  Frames(1);
  // A key-up sent to another window would never arrive here, so keyboard holds are dropped on
  // focus loss. A script hold does not depend on the window and stays.
  engine.SetFocus(false);
  Frames(1);
  EXPECT_TRUE(input.GetKeyUp(Key::kRight));
  EXPECT_TRUE(input.GetKey(Key::kSpace));
}

TEST(KeyNames, RoundTripAndAliases) {
  // Value 0 is left out of the round trip; every other key must have a name that leads back to
  // itself, so two keys cannot share one.
  for (size_t i = 1; i < kKeyCount; ++i) {
    Key k = static_cast<Key>(i);
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyFromName("escape"), Key::kEscape);
  EXPECT_EQ(KeyFromName("Enter"), Key::kReturn);
  EXPECT_EQ(KeyFromName("Back"), Key::kEscape);
  EXPECT_EQ(KeyFromName("Esc4pe"), Key::kNone);
  EXPECT_EQ(KeyFromName(""), Key::kNone);
}

// ---- Touches --------------------------------------------------------------------------------

TEST_F(InputTest, MouseIsTouchZeroWithPhasesAndReachesTheUi) {
  std::vector<std::tuple<int, ui::PointerPhase, Vec2>> events;
  input.AddPointerListener(
      [&](int id, ui::PointerPhase p, Vec2 px) { events.emplace_back(id, p, px); });
  // Returns an impossible phase when the list is empty, so a missing touch fails the comparison
  // instead of indexing an empty list.
  auto phase_at = [&]() { return input.touch_count() ? input.GetTouch(0).phase : TouchPhase(-1); };

  Send(MouseMotion(5, 5));  // hover: UI only, no touch
  Send(MouseButton(true, 100, 200));
  Frames(1);
  ASSERT_EQ(input.touch_count(), 1);
  EXPECT_EQ(input.GetTouch(0).id, 0);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(100, 200));
  EXPECT_EQ(phase_at(), TouchPhase::kBegan);
  Frames(1);
  EXPECT_EQ(phase_at(), TouchPhase::kStationary);
  Send(MouseMotion(110, 190));
  Frames(1);
  EXPECT_EQ(phase_at(), TouchPhase::kMoved);
  // Movement since the previous frame: (110 - 100, 190 - 200).
  EXPECT_EQ(input.GetTouch(0).delta_position, Vec2(10, -10));
  Send(MouseButton(false, 110, 190));
  Frames(1);
  EXPECT_EQ(phase_at(), TouchPhase::kEnded);
  // An ended touch stays in the list for exactly one frame, so the game can see kEnded before it
  // goes.
  Frames(1);
  EXPECT_EQ(input.touch_count(), 0);

  using P = ui::PointerPhase;
  decltype(events) want = {{0, P::kMove, Vec2(5, 5)},
                           {0, P::kDown, Vec2(100, 200)},
                           {0, P::kMove, Vec2(110, 190)},
                           {0, P::kUp, Vec2(110, 190)}};
  EXPECT_EQ(events, want);
}

TEST_F(InputTest, FingersGetPixelPositionsAndSmallIds) {
  engine.screen().width = 800;
  engine.screen().height = 480;
  // Finger positions arrive as fractions of the screen: 0.5 * 800 = 400 and 0.25 * 480 = 120.
  Send(Finger(SDL_FINGERDOWN, 41, 0.5f, 0.25f));
  Send(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f));
  // Copies SDL makes between mouse and touch are ignored.
  Send(Finger(SDL_FINGERDOWN, 0, 0.9f, 0.9f, SDL_MOUSE_TOUCHID));
  // Counting these copies would make one contact appear twice, so the list must hold two touches,
  // not four.
  Send(MouseButton(true, 1, 1, SDL_TOUCH_MOUSEID));
  Frames(1);
  ASSERT_EQ(input.touch_count(), 2);
  EXPECT_EQ(input.GetTouch(0).id, 0);
  EXPECT_EQ(input.GetTouch(0).position, Vec2(400, 120));
  EXPECT_EQ(input.GetTouch(1).id, 1);
  // The first finger lifts; once its end was reported, its id is free for the next one.
  Send(Finger(SDL_FINGERUP, 41, 0.5f, 0.25f));
  Frames(1);
  Send(Finger(SDL_FINGERDOWN, 43, 0.2f, 0.2f));
  Frames(1);
  ASSERT_EQ(input.touch_count(), 2);
  // List position and id are different things: finger 42 keeps id 1 but moves to the front once
  // the ended touch is gone, and finger 43 takes the free id 0 at the back.
  EXPECT_EQ(input.GetTouch(0).id, 1);
  EXPECT_EQ(input.GetTouch(1).id, 0);
  EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::kBegan);
}

TEST_F(InputTest, TouchDownAndUpBetweenFramesStillBeginsThenEnds) {
  // As with a key tap, the end is held back one frame so that kBegan is reported first.
  input.ScriptTouch(Vec2(10, 20));
  input.ScriptTouchEnd();
  Frames(1);
  ASSERT_EQ(input.touch_count(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kBegan);
  Frames(1);
  ASSERT_EQ(input.touch_count(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::kEnded);
  Frames(1);
  EXPECT_EQ(input.touch_count(), 0);
}

// ---- Accelerometer --------------------------------------------------------------------------

TEST(AccelerationFromSensor, GivesGravityInTheLandscapeFrame) {
  const float g = 9.80665f;
  struct Case {
    const char* name;
    float sensor[3];
    LandscapeSide side;
    Vec3 expected;
  };
  // A sensor at rest measures the push against gravity, so the result is negated and divided by g.
  // For kPortraitRightUp the cases work out as (y, -x, -z) / g; for kPortraitLeftUp x and y swap
  // sign, because the device is turned by half a circle.
  const Case cases[] = {
      {"upright, right edge up", {g, 0, 0}, LandscapeSide::kPortraitRightUp, {0, -1, 0}},
      {"upright, left edge up", {-g, 0, 0}, LandscapeSide::kPortraitLeftUp, {0, -1, 0}},
      {"lying face up", {0, 0, g}, LandscapeSide::kPortraitRightUp, {0, 0, -1}},
      // Tipping the screen's right side down: the portrait bottom edge goes down.
      {"tipped right", {0, g * 0.5f, 0}, LandscapeSide::kPortraitRightUp, {0.5f, 0, 0}},
      {"tipped right, flipped", {0, -g * 0.5f, 0}, LandscapeSide::kPortraitLeftUp, {0.5f, 0, 0}},
  };
  for (const Case& c : cases) {
    Vec3 a = AccelerationFromSensor(c.sensor, c.side);
    EXPECT_NEAR(glm::length(a - c.expected), 0, 1e-5) << c.name;
  }
}

TEST_F(InputTest, TiltComesFromTheScriptElseTheStandIn) {
  EXPECT_FALSE(input.has_accelerometer());
  EXPECT_EQ(input.acceleration(), Vec3(0, 0, -1));
  input.set_stand_in_acceleration(Vec3(0.2f, 0, -0.98f));
  EXPECT_EQ(input.acceleration().x, 0.2f);
  input.ScriptTilt(0.6f);
  EXPECT_NEAR(input.acceleration().x, 0.6f, 1e-6);
  EXPECT_NEAR(glm::length(input.acceleration()), 1.0f, 1e-5);
  input.ScriptTiltRelease();
  EXPECT_EQ(input.acceleration().x, 0.2f);
}

}  // namespace
}  // namespace engine::input
