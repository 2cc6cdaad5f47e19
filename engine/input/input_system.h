// InputSystem: the hardware input of one engine - keyboard, gamepad, mouse, touches and the
// accelerometer - merged into per-frame state the game reads, plus the feed scripts use.
//
// Events reach it through HandleEvent (the window hands it every SDL event); their effect
// shows from the next BeginFrame, which freezes one consistent snapshot for the frame:
//   keys     GetKeyDown (went down since the previous frame), GetKey (held), GetKeyUp.
//            A key pressed and released between two frames still reads down this frame and
//            up the next, so quick taps are never lost.
//   axes     "Horizontal" and "Vertical" in -1..1: the arrows, WASD and the d-pad smoothed
//            (3 units/s toward the target, 3 units/s back to 0, snap to 0 on reversal),
//            or the left stick of any gamepad used directly past a dead zone, whichever is
//            further from 0. Smoothing runs on the unscaled frame time, so a paused game
//            (time scale 0) still lets the axis settle, as it does in menus.
//   touches  the mouse (left button) and SDL fingers, ids from 0 upward, positions in
//            pixels; every change also goes at once to the pointer listeners (the UI).
//   tilt     acceleration() in g, landscape frame (see input_math.h): the script's value,
//            else the SDL accelerometer, else a desktop stand-in.
// Navigation presses (arrows, d-pad, left stick flicks, Return / A, Escape / back / B /
// Start) go at once to the navigation listeners.
//
// Main thread only. Listeners are called from inside HandleEvent and the script feed; they
// must not add listeners.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/input/input_math.h"
#include "engine/input/key.h"
#include "engine/input/touch.h"
#include "engine/ui/pointer_handler.h"

union SDL_Event;

namespace engine::input {

// What a navigation press asks of the UI's event system.
enum class NavCommand { kUp, kDown, kLeft, kRight, kSubmit, kCancel };

// A pointer change for the UI: id as Touch::id, phase, position in pixels. Mouse moves with
// no button down are sent as kMove of pointer 0 (hover).
using PointerListener = std::function<void(int id, ui::PointerPhase phase, Vec2 pixels)>;
using NavigationListener = std::function<void(NavCommand)>;

class InputSystem : public EngineSystem {
 public:
  // `engine` supplies the screen size (finger positions) and the frame time; it must outlive
  // this system. The caller adds the system to the engine.
  explicit InputSystem(Engine& engine);
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The InputSystem added to `engine`; nullptr when it has none.
  static InputSystem* Of(const Engine& engine) { return engine.GetSystem<InputSystem>(); }

  // ---- Feeding --------------------------------------------------------------------------
  // Takes one SDL event; events it does not use are ignored. Opens game controllers on
  // SDL_CONTROLLERDEVICEADDED.
  void HandleEvent(const SDL_Event& event);
  // Opens the accelerometer when SDL has one (call after SDL_Init with SDL_INIT_SENSOR);
  // logs one line either way. Without it acceleration() uses the stand-in.
  void OpenDevices();
  // Mouse coordinates (window units) to pixels, for windows whose drawable is larger.
  void set_pointer_scale(Vec2 scale) { pointer_scale_ = scale; }

  // ---- Engine hooks ---------------------------------------------------------------------
  void BeginFrame(Engine& engine) override;
  // Losing focus releases keyboard keys and ends the mouse touch: the window will not
  // report releases that happen while it is in the background.
  void OnFocus(Engine& engine, bool has_focus) override;

  // ---- Keys -----------------------------------------------------------------------------
  bool GetKeyDown(Key key) const { return Index(key) ? down_[Index(key)] : false; }
  bool GetKey(Key key) const { return Index(key) ? held_[Index(key)] : false; }
  bool GetKeyUp(Key key) const { return Index(key) ? up_[Index(key)] : false; }

  // ---- Axes -----------------------------------------------------------------------------
  // "Horizontal" (+ right) or "Vertical" (+ up / forward), smoothed; 0 with one logged
  // error for any other name.
  float GetAxis(std::string_view name) const;
  // Unsmoothed: -1, 0 or +1 from keys, or the dead-zoned stick.
  float GetAxisRaw(std::string_view name) const;
  // Whether `name` is a hardware axis ("Horizontal" or "Vertical").
  static bool IsAxisName(std::string_view name);
  void set_axis_rates(const AxisRates& rates) { rates_ = rates; }
  // Fraction of the stick's travel read as 0 (default 0.2).
  void set_dead_zone(float dead_zone) { dead_zone_ = dead_zone; }

  // ---- Touches --------------------------------------------------------------------------
  int touch_count() const { return static_cast<int>(frame_touches_.size()); }
  // Touch `index` (0 <= index < touch_count()) of this frame; asserts on a bad index.
  const Touch& GetTouch(int index) const;

  // ---- Accelerometer --------------------------------------------------------------------
  Vec3 acceleration() const;
  bool has_accelerometer() const { return sensor_ != nullptr; }
  // The reading used on a device without an accelerometer (default (0, 0, -1): lying flat).
  void set_stand_in_acceleration(Vec3 g) { stand_in_ = g; }

  // ---- Script feed (behaves as a player's hands would) ------------------------------------
  void ScriptKeyDown(Key key);
  void ScriptKeyUp(Key key);
  // Down from the next frame, up the frame after.
  void ScriptTap(Key key);
  // Puts the script's touch down at `pixels`, or moves it there when it is already down.
  void ScriptTouch(Vec2 pixels);
  void ScriptTouchEnd();
  // Holds the accelerometer at an x reading (g) of a flat device rolled sideways.
  void ScriptTilt(float x);
  void ScriptTiltRelease() { script_tilt_ = false; }

  // ---- Listeners (for the UI) -----------------------------------------------------------
  void AddPointerListener(PointerListener listener);
  void AddNavigationListener(NavigationListener listener);

 private:
  // Who holds a key down; a key is held while any bit is set.
  enum Source : uint8_t { kMainKey = 1, kAltKey = 2, kGamepad = 4, kScript = 8 };
  // Touch sources other than SDL finger ids.
  static constexpr int64_t kMouseSource = INT64_MIN;
  static constexpr int64_t kScriptSource = INT64_MIN + 1;
  static constexpr int kNoAxis = -1;

  struct TouchRecord {
    int id = 0;
    int64_t source = 0;
    Vec2 position{0, 0};
    Vec2 frame_position{0, 0};  // where it was at the last BeginFrame
    bool began = false, moved = false, ended = false, reported_ended = false;
  };
  struct Pad {
    int32_t instance_id = -1;
    void* handle = nullptr;  // SDL_GameController*; null for pads only seen through events
    float left_x = 0, left_y = 0;  // raw, -1..1, y up
    uint32_t buttons = 0;          // bit per SDL_GameControllerButton
    int nav_x = 0, nav_y = 0;      // stick flick state for navigation
  };

  static size_t Index(Key key) {
    size_t i = static_cast<size_t>(key);
    return i < kKeyCount ? i : 0;
  }
  int AxisIndex(std::string_view name) const;
  void SetHolder(Key key, uint8_t source, bool down);
  void Notify(NavCommand command);
  void NotifyPointer(int id, ui::PointerPhase phase, Vec2 pixels);

  void TouchDown(int64_t source, Vec2 pixels);
  void TouchMove(int64_t source, Vec2 pixels);
  void TouchUp(int64_t source, Vec2 pixels);
  TouchRecord* FindLive(int64_t source);
  int FreeTouchId() const;

  Pad& PadFor(int32_t instance_id);
  void OnPadButton(Pad& pad, int button, bool down);
  void OnPadAxis(Pad& pad, int axis, float value);
  void RemovePad(int32_t instance_id);
  void RefreshPadKey(int button);

  void HandleKey(const SDL_Event& event, bool down);
  void HandleController(const SDL_Event& event);

  Engine& engine_;

  std::array<uint8_t, kKeyCount> holders_{};
  std::array<bool, kKeyCount> pressed_since_{};
  std::array<bool, kKeyCount> held_{};
  std::array<bool, kKeyCount> down_{};
  std::array<bool, kKeyCount> up_{};

  AxisRates rates_;
  float dead_zone_ = 0.2f;
  std::array<float, 2> key_axis_{};     // smoothed
  std::array<float, 2> key_target_{};   // this frame's -1 / 0 / +1
  std::array<float, 2> stick_axis_{};   // dead-zoned, largest over pads
  mutable std::vector<std::string> unknown_axes_;  // reported once each

  std::vector<TouchRecord> touches_;
  std::vector<Touch> frame_touches_;
  Vec2 pointer_scale_{1, 1};

  std::vector<Pad> pads_;

  void* sensor_ = nullptr;  // SDL_Sensor*
  bool sensor_reading_ = false;
  Vec3 sensor_g_{0, 0, -1};
  LandscapeSide side_ = LandscapeSide::kPortraitRightUp;
  Vec3 stand_in_{0, 0, -1};
  bool script_tilt_ = false;
  Vec3 script_g_{0, 0, -1};

  std::vector<PointerListener> pointer_listeners_;
  std::vector<NavigationListener> nav_listeners_;
};

}  // namespace engine::input
