// The SDL half of InputSystem: event translation and device handles.
#include <SDL.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input_system.h"

namespace engine::input {
namespace {

// The alternate flag selects which holder bit the physical key uses in SetHolder, so two keys
// feeding one engine key are tracked apart.
struct KeyMapping {
  Key key = Key::kNone;
  uint8_t alternate = 0;  // 1: a second physical key for the same engine key
};

// The range cases work by offset and need both enums to list these keys consecutively:
// SDL_SCANCODE_C is 2 past A, giving Key::kC. Unlisted scancodes yield Key::kNone.
KeyMapping MapScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return {static_cast<Key>(static_cast<int>(Key::kA) + (s - SDL_SCANCODE_A))};
  // SDL places 0 after 9 while Key places it before 1, so 0 is left to the switch below.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return {static_cast<Key>(static_cast<int>(Key::k1) + (s - SDL_SCANCODE_1))};
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return {static_cast<Key>(static_cast<int>(Key::kF1) + (s - SDL_SCANCODE_F1))};
  switch (s) {
    case SDL_SCANCODE_0: return {Key::k0};
    case SDL_SCANCODE_UP: return {Key::kUp};
    case SDL_SCANCODE_DOWN: return {Key::kDown};
    case SDL_SCANCODE_LEFT: return {Key::kLeft};
    case SDL_SCANCODE_RIGHT: return {Key::kRight};
    case SDL_SCANCODE_SPACE: return {Key::kSpace};
    case SDL_SCANCODE_ESCAPE: return {Key::kEscape};
    // As an alternate, Back has its own bit, and releasing it does not release an Escape key that
    // is still held.
    case SDL_SCANCODE_AC_BACK: return {Key::kEscape, 1};
    case SDL_SCANCODE_RETURN: return {Key::kReturn};
    case SDL_SCANCODE_KP_ENTER: return {Key::kReturn, 1};
    case SDL_SCANCODE_TAB: return {Key::kTab};
    case SDL_SCANCODE_BACKSPACE: return {Key::kBackspace};
    case SDL_SCANCODE_LSHIFT: return {Key::kLeftShift};
    case SDL_SCANCODE_RSHIFT: return {Key::kRightShift};
    case SDL_SCANCODE_LCTRL: return {Key::kLeftControl};
    case SDL_SCANCODE_RCTRL: return {Key::kRightControl};
    case SDL_SCANCODE_LALT: return {Key::kLeftAlt};
    case SDL_SCANCODE_RALT: return {Key::kRightAlt};
    case SDL_SCANCODE_MINUS: return {Key::kMinus};
    case SDL_SCANCODE_EQUALS: return {Key::kEquals};
    case SDL_SCANCODE_COMMA: return {Key::kComma};
    case SDL_SCANCODE_PERIOD: return {Key::kPeriod};
    case SDL_SCANCODE_SLASH: return {Key::kSlash};
    default: return {};
  }
}

// Gamepad buttons that stand for keys (Start pauses, as Escape does).
Key MapPadButton(int button) {
  // Three buttons share Escape, so the release of one button does not by itself mean the key is
  // up; RefreshPadKey settles that.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::kUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::kDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::kLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::kRight;
    case SDL_CONTROLLER_BUTTON_A: return Key::kReturn;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_START: return Key::kEscape;
    default: return Key::kNone;
  }
}

// Stick travel that counts as a navigation flick, and where it resets.
constexpr float kFlickOn = 0.5f;
constexpr float kFlickOff = 0.3f;

}  // namespace

InputSystem::~InputSystem() {
  // After SDL_Quit every handle is already closed (and freed).
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
    for (Pad& p : pads_)
      if (p.handle) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.handle));
  if (sensor_ && SDL_WasInit(SDL_INIT_SENSOR)) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
}

void InputSystem::OpenDevices() {
  // With a sensor already open a repeated call does nothing; after a failed attempt it searches
  // again.
  if (sensor_) return;
  for (int i = 0, n = SDL_NumSensors(); i < n; ++i) {
    // The first accelerometer that opens is used. A failed open is logged and the search goes on
    // to the next sensor.
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    if (SDL_Sensor* s = SDL_SensorOpen(i)) {
      sensor_ = s;
      log::Info(std::string("input: accelerometer \"") + SDL_SensorGetName(s) + "\" opened");
      break;
    }
    log::Error(std::string("input: cannot open the accelerometer: ") + SDL_GetError());
  }
  if (!sensor_) log::Info("input: no accelerometer; tilt reads the stand-in value");
  // Picks up the orientation at start-up, which needs the video subsystem; later changes arrive as
  // SDL_DISPLAYEVENT.
  if (SDL_WasInit(SDL_INIT_VIDEO) &&
      SDL_GetDisplayOrientation(0) == SDL_ORIENTATION_LANDSCAPE_FLIPPED)
    side_ = LandscapeSide::kPortraitLeftUp;
}

void InputSystem::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: HandleKey(event, true); break;
    case SDL_KEYUP: HandleKey(event, false); break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Mouse events SDL synthesises from fingers are already handled as fingers.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      // Mouse positions come in window units. With a scale of 2, a click at (100, 50) becomes
      // pixel (200, 100).
      Vec2 p(event.button.x * pointer_scale_.x, event.button.y * pointer_scale_.y);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        TouchDown(kMouseSource, p);
      } else {
        TouchUp(kMouseSource, p);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      // Every real mouse motion is passed on; TouchMove decides between a drag, when the button is
      // down, and a hover.
      TouchMove(kMouseSource,
                Vec2(event.motion.x * pointer_scale_.x, event.motion.y * pointer_scale_.y));
      break;

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Fingers SDL synthesises from the mouse are already handled as the mouse.
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      const Screen& screen = engine_.screen();
      // SDL gives finger positions as fractions of the window, so x = 0.5 on a screen 1920 wide
      // becomes pixel 960.
      Vec2 p(event.tfinger.x * static_cast<float>(screen.width),
             event.tfinger.y * static_cast<float>(screen.height));
      int64_t source = static_cast<int64_t>(event.tfinger.fingerId);
      if (event.type == SDL_FINGERDOWN) TouchDown(source, p);
      else if (event.type == SDL_FINGERMOTION) TouchMove(source, p);
      else TouchUp(source, p);
      break;
    }

    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: HandleController(event); break;

    case SDL_SENSORUPDATE:
      if (sensor_ &&
          event.sensor.which == SDL_SensorGetInstanceID(static_cast<SDL_Sensor*>(sensor_))) {
        sensor_g_ = AccelerationFromSensor(event.sensor.data, side_);
        sensor_reading_ = true;
      }
      break;

    case SDL_DISPLAYEVENT:
      if (event.display.event == SDL_DISPLAYEVENT_ORIENTATION) {
        // Portrait and unknown orientations match neither branch, so the last landscape side is
        // kept.
        if (event.display.data1 == SDL_ORIENTATION_LANDSCAPE)
          side_ = LandscapeSide::kPortraitRightUp;
        else if (event.display.data1 == SDL_ORIENTATION_LANDSCAPE_FLIPPED)
          side_ = LandscapeSide::kPortraitLeftUp;
      }
      break;

    default: break;
  }
}

void InputSystem::HandleKey(const SDL_Event& event, bool down) {
  KeyMapping m = MapScancode(event.key.keysym.scancode);
  if (m.key == Key::kNone) return;
  // Repeats must not reach SetHolder's press logic as new presses; they only repeat the four
  // direction commands, so holding Return or Escape does not submit or cancel again.
  if (event.key.repeat) {
    // Held arrows keep navigating; the key state itself does not change.
    if (!down) return;
    switch (m.key) {
      case Key::kUp: Notify(NavCommand::kUp); break;
      case Key::kDown: Notify(NavCommand::kDown); break;
      case Key::kLeft: Notify(NavCommand::kLeft); break;
      case Key::kRight: Notify(NavCommand::kRight); break;
      default: break;
    }
    return;
  }
  SetHolder(m.key, m.alternate ? kAltKey : kMainKey, down);
}

void InputSystem::HandleController(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* gc = SDL_GameControllerOpen(event.cdevice.which);
      if (!gc) {
        log::Error(std::string("input: cannot open game controller ") +
                   std::to_string(event.cdevice.which) + ": " + SDL_GetError());
        break;
      }
      // For an added device SDL's "which" is a device index, while the later axis, button and
      // removal events carry the instance id. Pads are therefore stored under the instance id.
      int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      // The pad may already exist without a handle if one of its axis or button events was handled
      // first; this call then fills in the handle.
      Pad& pad = PadFor(id);
      if (pad.handle && pad.handle != gc) {
        SDL_GameControllerClose(gc);  // already open through another event
        break;
      }
      pad.handle = gc;
      const char* name = SDL_GameControllerName(gc);
      log::Info(std::string("input: game controller \"") + (name ? name : "unnamed") + "\" opened");
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: RemovePad(event.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION:
      OnPadAxis(PadFor(event.caxis.which), event.caxis.axis, event.caxis.value / 32767.0f);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      OnPadButton(PadFor(event.cbutton.which), event.cbutton.button,
                  event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    default: break;
  }
}

// Finds the pad or creates an empty one, so events from an unknown id still count. The reference
// points into pads_ and is invalid once another pad is added or removed.
InputSystem::Pad& InputSystem::PadFor(int32_t instance_id) {
  for (Pad& p : pads_)
    if (p.instance_id == instance_id) return p;
  Pad p;
  p.instance_id = instance_id;
  pads_.push_back(p);
  return pads_.back();
}

void InputSystem::RemovePad(int32_t instance_id) {
  for (size_t i = 0; i < pads_.size(); ++i) {
    if (pads_[i].instance_id != instance_id) continue;
    // The copy keeps the handle and button bits available after the erase.
    Pad pad = pads_[i];
    pads_.erase(pads_.begin() + static_cast<std::ptrdiff_t>(i));
    if (pad.handle) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.handle));
    // The pad must already be out of pads_ here, so that RefreshPadKey no longer counts its
    // buttons. Keys held through another pad stay down; the others are released.
    for (int b = 0; b < 32; ++b)
      if (pad.buttons & (1u << b)) RefreshPadKey(b);
    log::Info("input: game controller disconnected");
    return;
  }
}

void InputSystem::OnPadButton(Pad& pad, int button, bool down) {
  // The button number is used as a shift into a 32-bit mask, so anything outside 0..31 is rejected
  // before the shift.
  if (button < 0 || button >= 32) return;
  uint32_t bit = 1u << button;
  pad.buttons = down ? (pad.buttons | bit) : (pad.buttons & ~bit);
  // The mask must be updated first, because RefreshPadKey works out the key's state from the
  // stored bits.
  RefreshPadKey(button);
}

// Recomputes the shared gamepad bit from all pads instead of trusting the one event. With B and
// Start both down, releasing B still finds Start mapped to Escape, so Escape stays held.
void InputSystem::RefreshPadKey(int button) {
  Key key = MapPadButton(button);
  if (key == Key::kNone) return;
  // A key can be held through several buttons and pads; it is up when none holds it.
  bool any = false;
  for (const Pad& p : pads_)
    for (int b = 0; b < 32 && !any; ++b)
      if ((p.buttons & (1u << b)) && MapPadButton(b) == key) any = true;
  // Repeating the same state is harmless, as SetHolder reports a press only when the key had no
  // holder before.
  SetHolder(key, kGamepad, any);
}

// Stores the raw stick value, which BeginFrame later reads and passes through the dead zone, and
// sends navigation at once from that same raw value.
void InputSystem::OnPadAxis(Pad& pad, int axis, float value) {
  // SDL's range is -32768..32767, so dividing by 32767 can land slightly below -1.
  value = math::Clamp(value, -1.0f, 1.0f);
  float* target = nullptr;
  int* nav = nullptr;
  NavCommand minus{}, plus{};
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    pad.left_x = value;
    target = &pad.left_x;
    nav = &pad.nav_x;
    minus = NavCommand::kLeft;
    plus = NavCommand::kRight;
  } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
    // After the flip, up is positive, matching the vertical axis and the plus command chosen
    // below.
    pad.left_y = -value;  // SDL's stick y grows downward
    target = &pad.left_y;
    nav = &pad.nav_y;
    minus = NavCommand::kDown;
    plus = NavCommand::kUp;
  } else {
    // Only the left stick is used; the right stick and the triggers end here.
    return;
  }
  float v = *target;
  // One push gives one command: the state stays at 1 or -1 until the stick returns below
  // kFlickOff, so holding the stick over does not repeat.
  if (*nav == 0 && std::fabs(v) > kFlickOn) {
    *nav = v > 0 ? 1 : -1;
    Notify(v > 0 ? plus : minus);
  } else if (*nav != 0 && std::fabs(v) < kFlickOff) {
    *nav = 0;
  }
}

}  // namespace engine::input
