/*
 * Checks how VirtualInput combines on-screen controls, script holds and the ordinary key axes. A
 * held control overrides the keys for its own axis, and releasing it uncovers whatever lies
 * beneath: an earlier control still held, or the key axis. Holds take effect without a frame, so
 * most tests call a pedal's pointer methods and read the result straight away. Wheels are kept
 * apart from axes and looked up by a unique name.
 */
#include "engine/input/virtual_input.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/input/register_components.h"
#include "engine/input/touch_pedal.h"
#include "sdl_events.h"

namespace engine::input {
namespace {

using namespace engine::input::testing;

class VirtualInputTest : public ::testing::Test {
 protected:
  VirtualInputTest() : input(engine) {
    RegisterComponents();
    engine.AddSystem(&input);
  }

  // Creates a pedal that pushes axis to value while pressed. The engine owns the object; the
  // returned pointer is only for driving it.
  TouchPedal* Pedal(const char* name, const char* axis, float value) {
    auto* p = engine.CreateObject(name)->AddComponent<TouchPedal>();
    // Settings arrive before the control is enabled when loaded from a scene; here the
    // component is re-enabled so it registers under the new settings.
    p->set_enabled(false);
    p->axis_name = axis;
    p->value = value;
    p->set_enabled(true);
    return p;
  }
  // A pedal press depends on which finger it is, so only the id is set and the position is left at
  // its default.
  static ui::PointerEvent Pointer(int id) {
    ui::PointerEvent e;
    e.pointer_id = id;
    return e;
  }

  Engine engine;
  InputSystem input;
};

TEST_F(VirtualInputTest, HeldControlWinsOverTheKeysAndReleasedGivesThemBack) {
  // The key stays down for the whole test, so there is a known value under the pedal: ten frames
  // at 0.06 give 0.6.
  input.HandleEvent(KeyEvent(SDL_SCANCODE_UP, true));
  for (int i = 0; i < 10; ++i) engine.Frame(0.02);
  EXPECT_NEAR(VirtualInput::Of(engine).GetAxis("Vertical"), 0.6f, 1e-4);

  TouchPedal* brake = Pedal("Brake", "Vertical", -1);
  EXPECT_NEAR(VirtualInput::Of(engine).GetAxis("Vertical"), 0.6f, 1e-4);  // registered, not held
  brake->OnPointerDown(Pointer(0));
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), -1);
  EXPECT_EQ(VirtualInput::Of(engine).GetAxisRaw("Vertical"), -1);
  EXPECT_TRUE(VirtualInput::Of(engine).IsAxisHeld("Vertical"));
  EXPECT_NEAR(VirtualInput::Of(engine).GetAxis("Horizontal"), 0, 1e-6);  // other axes untouched

  brake->OnPointerUp(Pointer(0));
  // No frame has run since the pedal was pressed, so the smoothed key value is still 0.6, while
  // the raw one is 1 because Up is still held.
  EXPECT_NEAR(VirtualInput::Of(engine).GetAxis("Vertical"), 0.6f, 1e-4);
  EXPECT_EQ(VirtualInput::Of(engine).GetAxisRaw("Vertical"), 1);
}

TEST_F(VirtualInputTest, LastPressedControlWinsWhileSeveralAreHeld) {
  TouchPedal* gas = Pedal("Gas", "Vertical", 1);
  TouchPedal* brake = Pedal("Brake", "Vertical", -1);
  gas->OnPointerDown(Pointer(0));
  brake->OnPointerDown(Pointer(1));
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), -1);
  // The gas was never released, so letting go of the newer brake goes back to 1 and not to 0.
  brake->OnPointerUp(Pointer(1));
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), 1);
}

TEST_F(VirtualInputTest, PedalHeldByTwoFingersWaitsForTheLast) {
  TouchPedal* gas = Pedal("Gas", "Vertical", 1);
  gas->OnPointerDown(Pointer(0));
  gas->OnPointerDown(Pointer(2));
  // The pedal tracks its fingers by id; the first one lifting must not end the press while finger
  // 2 is still on it.
  gas->OnPointerUp(Pointer(0));
  EXPECT_TRUE(gas->held());
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), 1);
  gas->OnPointerUp(Pointer(2));
  EXPECT_FALSE(gas->held());
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Vertical"), 0);
}

TEST_F(VirtualInputTest, DisablingAHeldPedalReleasesIt) {
  TouchPedal* gas = Pedal("Gas", "Vertical", 1);
  gas->OnPointerDown(Pointer(0));
  gas->game_object()->SetActive(false);
  EXPECT_FALSE(VirtualInput::Of(engine).IsAxisHeld("Vertical"));
  // Coming back must not revive the old press, even though finger 0 never sent an up event. It
  // takes a new pointer-down to hold the pedal again.
  gas->game_object()->SetActive(true);
  EXPECT_FALSE(gas->held());
}

TEST_F(VirtualInputTest, ButtonsAndScriptHolds) {
  auto* nitro = engine.CreateObject("Nitro")->AddComponent<TouchPedal>();
  nitro->set_enabled(false);
  nitro->axis_name = "";
  nitro->button_name = "Boost";
  nitro->set_enabled(true);
  EXPECT_FALSE(VirtualInput::Of(engine).GetButton("Boost"));
  nitro->OnPointerDown(Pointer(0));
  EXPECT_TRUE(VirtualInput::Of(engine).GetButton("Boost"));
  // Pressing a button pedal must not hold an axis as a side effect.
  EXPECT_FALSE(VirtualInput::Of(engine).IsAxisHeld("Vertical"));

  VirtualInput::Of(engine).HoldScriptAxis("Horizontal", 0.25f);
  // A second script hold on the same axis replaces the first, with 7 limited to 1. That is why the
  // single release below is enough to free the axis.
  VirtualInput::Of(engine).HoldScriptAxis("Horizontal", 7);  // clamped, still one hold
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Horizontal"), 1);
  VirtualInput::Of(engine).ReleaseScriptAxis("Horizontal");
  EXPECT_FALSE(VirtualInput::Of(engine).IsAxisHeld("Horizontal"));
}

TEST_F(VirtualInputTest, WheelsByNameAndScriptHolds) {
  EXPECT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 0);
  // A script can hold a wheel that no control has registered, so scripts need not wait for the
  // scene to create one.
  VirtualInput::Of(engine).HoldScriptWheel("SteeringWheel0", -0.4f);  // before any control exists
  EXPECT_FLOAT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), -0.4f);
  EXPECT_TRUE(VirtualInput::Of(engine).IsWheelHeld("SteeringWheel0"));
  VirtualInput::Of(engine).ReleaseScriptWheel("SteeringWheel0");
  EXPECT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 0);

  VirtualInput::Handle a = VirtualInput::Of(engine).AddWheel("SteeringWheel0");
  // A taken name gives -1 and leaves the first registration working, as the SetWheel call through
  // handle a shows. RemoveWheel frees the name, and adding it again gives a valid handle of 0 or
  // more.
  EXPECT_EQ(VirtualInput::Of(engine).AddWheel("SteeringWheel0"), -1);  // names are unique
  VirtualInput::Of(engine).SetWheel(a, 0.3f, true);
  EXPECT_FLOAT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 0.3f);
  EXPECT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel1"), 0);
  VirtualInput::Of(engine).RemoveWheel(a);
  EXPECT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 0);
  EXPECT_GE(VirtualInput::Of(engine).AddWheel("SteeringWheel0"), 0);  // free again
}

TEST_F(VirtualInputTest, AxisOnlyControlsDefineReadsZeroWhenReleasedWithoutAnError) {
  // The misspelt name below logs an error on purpose, so stderr is silenced until the end and the
  // capture starts empty.
  log::SetStderrEnabled(false);
  log::ClearCapture();
  TouchPedal* boost = Pedal("Boost", "Nitro", 1);
  // No key axis is called Nitro, but the pedal's registration makes the name known, so an idle
  // read gives 0 without logging.
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Nitro"), 0);
  boost->OnPointerDown(Pointer(0));
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Nitro"), 1);
  EXPECT_TRUE(log::CapturedLines().empty());
  EXPECT_EQ(VirtualInput::Of(engine).GetAxis("Nitrous"), 0);  // a typo still gets its error line
  EXPECT_EQ(log::CapturedLines().size(), 1u);
  log::SetStderrEnabled(true);
}

TEST(VirtualInputWithoutEngineInput, ReadsZero) {
  // No InputSystem is added here, so there are no key axes to fall back on and the read must still
  // give 0.
  Engine bare;
  EXPECT_EQ(VirtualInput::Of(bare).GetAxis("Horizontal"), 0);
}

}  // namespace
}  // namespace engine::input
