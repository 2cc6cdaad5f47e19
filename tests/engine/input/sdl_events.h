// Synthetic SDL events for driving InputSystem in tests (no window, no SDL_Init).
#pragma once

#include <SDL.h>

namespace engine::input::testing {

// Only the scancode is filled in; the keycode stays 0, so code under test has to work from
// scancodes.
inline SDL_Event KeyEvent(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// Passing SDL_TOUCH_MOUSEID as which marks the event as SDL's mouse copy of a touch.
inline SDL_Event MouseButton(bool down, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// x and y are fractions from 0 to 1, not pixels. SDL_MOUSE_TOUCHID as device marks a touch made
// from the mouse.
inline SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y,
                        SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = device;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

inline SDL_Event PadAxis(SDL_GameControllerAxis axis, float value, SDL_JoystickID pad = 7) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = pad;
  e.caxis.axis = static_cast<Uint8>(axis);
  // value must lie within -1..1 to fit Sint16. The cast truncates, 0.6 giving 19660, so tests
  // compare stick values with a tolerance.
  e.caxis.value = static_cast<Sint16>(value * 32767.0f);
  return e;
}

// Shares its default pad id with PadAxis, so both act on one pad unless told otherwise.
inline SDL_Event PadButton(SDL_GameControllerButton button, bool down, SDL_JoystickID pad = 7) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = pad;
  e.cbutton.button = static_cast<Uint8>(button);
  return e;
}

}  // namespace engine::input::testing
