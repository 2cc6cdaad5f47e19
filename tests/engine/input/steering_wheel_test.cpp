/*
 * Turns an on-screen steering wheel with made-up pointer events and checks its angle, its image
 * and the value published through VirtualInput. Pointer calls act at once, while the spring back
 * and script holds need engine frames to show. The published value is the turn divided by
 * max_turn, positive for clockwise.
 */
#include "engine/input/steering_wheel.h"

#include <gtest/gtest.h>

#include "engine/input/register_components.h"
#include "engine/input/virtual_input.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_components.h"

namespace engine::input {
namespace {

class SteeringWheelTest : public ::testing::Test {
 protected:
  SteeringWheelTest() {
    // Both sets of component types are registered before the object is built from them.
    ui::RegisterComponents();
    RegisterComponents();
    GameObject* o = engine.CreateObject("SteeringWheel0");
    rect = o->AddComponent<ui::RectTransform>();
    rect->size_delta = Vec2(240, 240);
    wheel = o->AddComponent<SteeringWheel>();
    wheel->max_turn = 180;
    wheel->return_speed = 400;
    // screen_rect is x, y, width, height, so half the size is added to reach the centre that
    // pointer angles are measured around.
    Vec4 r = rect->screen_rect();
    centre = Vec2(r.x + r.z / 2, r.y + r.w / 2);
  }

  ui::PointerEvent At(Vec2 offset, int id = 0) {
    ui::PointerEvent e;
    e.pointer_id = id;
    e.position = centre + offset;
    return e;
  }
  float ImageAngle() const {
    // Local rotation about Z, in degrees; negative is clockwise on screen.
    Quat q = wheel->transform()->local_rotation();
    // For a rotation about Z alone, z and w are the sine and cosine of half the angle, hence the
    // doubling.
    return 2.0f * std::atan2(q.z, q.w) * math::kRadToDeg;
  }

  Engine engine;
  ui::RectTransform* rect = nullptr;
  SteeringWheel* wheel = nullptr;
  Vec2 centre;
};

TEST_F(SteeringWheelTest, QuarterTurnClockwiseReadsByNameAndTurnsTheImage) {
  wheel->OnPointerDown(At(Vec2(100, 0)));
  // Pixel y grows downwards, so going from right of the centre to below it is 90 degrees
  // clockwise: 90 / 180 = 0.5.
  wheel->OnPointerDrag(At(Vec2(0, 100)));
  EXPECT_NEAR(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 0.5f, 1e-4);
  EXPECT_TRUE(VirtualInput::Of(engine).IsWheelHeld("SteeringWheel0"));
  EXPECT_NEAR(ImageAngle(), -90, 1e-2);
  // Another finger cannot take the wheel from the one turning it.
  wheel->OnPointerDrag(At(Vec2(-100, 0), 1));
  wheel->OnPointerUp(At(Vec2(-100, 0), 1));
  EXPECT_NEAR(wheel->turn(), 90, 1e-3);
}

TEST_F(SteeringWheelTest, SpringsBackAtTheReturnSpeedWhenReleased) {
  wheel->OnPointerDown(At(Vec2(100, 0)));
  wheel->OnPointerDrag(At(Vec2(0, 100)));
  wheel->OnPointerUp(At(Vec2(0, 100)));
  for (int i = 0; i < 5; ++i) engine.Frame(0.02);  // 0.1 s at 400 deg/s
  // 90 - 400 * 0.1 = 50. The ten frames after this could cover 80 degrees, so the wheel must stop
  // at exactly 0 and not overshoot.
  EXPECT_NEAR(wheel->turn(), 50, 1e-2);
  EXPECT_NEAR(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 50.0f / 180, 1e-4);
  EXPECT_FALSE(VirtualInput::Of(engine).IsWheelHeld("SteeringWheel0"));
  for (int i = 0; i < 10; ++i) engine.Frame(0.02);
  EXPECT_EQ(wheel->turn(), 0);
  EXPECT_NEAR(ImageAngle(), 0, 1e-3);
}

TEST_F(SteeringWheelTest, ScriptHoldShowsOnTheWheelAndSpringsBackAfter) {
  VirtualInput::Of(engine).HoldScriptWheel("SteeringWheel0", -0.5f);
  engine.Frame(0.02);
  // -0.5 of max_turn is -90 degrees; after release, 0.1 s of spring takes off 40.
  EXPECT_NEAR(wheel->turn(), -90, 1e-3);
  EXPECT_FLOAT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), -0.5f);
  VirtualInput::Of(engine).ReleaseScriptWheel("SteeringWheel0");
  for (int i = 0; i < 5; ++i) engine.Frame(0.02);
  EXPECT_NEAR(wheel->turn(), -50, 1e-2);
}

TEST_F(SteeringWheelTest, CanAlsoHoldAVirtualAxisAndLetsGoWhenDisabled) {
  // The wheel is switched off and on around the change so that it registers again with the axis
  // name.
  wheel->set_enabled(false);
  wheel->axis_name = "Horizontal";
  wheel->set_enabled(true);
  wheel->OnPointerDown(At(Vec2(100, 0)));
  wheel->OnPointerDrag(At(Vec2(0, 100)));
  EXPECT_NEAR(VirtualInput::Of(engine).GetAxis("Horizontal"), 0.5f, 1e-4);
  // No pointer-up follows, so deactivation itself has to drop the axis hold and the wheel value.
  wheel->game_object()->SetActive(false);
  EXPECT_FALSE(VirtualInput::Of(engine).IsAxisHeld("Horizontal"));
  EXPECT_EQ(VirtualInput::Of(engine).GetWheelAxis("SteeringWheel0"), 0);
}

}  // namespace
}  // namespace engine::input
