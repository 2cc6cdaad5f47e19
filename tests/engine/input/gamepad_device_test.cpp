// Opens a real game controller through SDL (a virtual one), as the window's event loop
// would deliver it, and reads its stick through the axes.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/input_system.h"

namespace engine::input {
namespace {

void Pump(InputSystem& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) input.HandleEvent(e);
}

TEST(GamepadDevice, OpensOnDeviceAddedAndReadsTheStick) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    GTEST_SKIP() << "no game controller subsystem: " << SDL_GetError();
  Engine engine;
  InputSystem input(engine);
  engine.AddSystem(&input);

  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  Pump(input);  // SDL_CONTROLLERDEVICEADDED opens it
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(joystick, nullptr) << "the controller was not opened";

  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, -32767);
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickUpdate();
  Pump(input);
  engine.Frame(0.02);
  EXPECT_NEAR(input.GetAxis("Horizontal"), -1.0f, 1e-3);
  EXPECT_TRUE(input.GetKeyDown(Key::kReturn));

  SDL_JoystickDetachVirtual(index);
  Pump(input);  // removal releases what it held
  engine.Frame(0.02);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0);
  EXPECT_TRUE(input.GetKeyUp(Key::kReturn));
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace engine::input
