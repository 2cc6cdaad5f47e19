// The platform-independent half of InputSystem: per-frame state, the script feed and the
// listeners. The SDL half (events, devices) is in sdl_input.cpp.
#include "engine/input/input_system.h"

#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace engine::input {
namespace {

// These two values index kAxisKeys, key_axis_, key_target_ and stick_axis_ alike, so the rows of
// kAxisKeys must stay in this order.
constexpr int kHorizontal = 0;
constexpr int kVertical = 1;

// Either key of a side is enough to push the axis that way; holding both of a side counts once.
struct AxisKeys {
  Key positive[2];
  Key negative[2];
};
// The d-pad reaches the arrow keys, so it is covered here too.
constexpr AxisKeys kAxisKeys[2] = {
    {{Key::kRight, Key::kD}, {Key::kLeft, Key::kA}},
    {{Key::kUp, Key::kW}, {Key::kDown, Key::kS}},
};

}  // namespace

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
  touches_.reserve(16);
  frame_touches_.reserve(16);
  pads_.reserve(4);
}

// The order matters: keys are settled first because the axis step reads held_, and ended touches
// are dropped before the new touch snapshot is built.
void InputSystem::BeginFrame(Engine& engine) {
  // Index 0 is Key::kNone, which stays false in every array, so the loop starts at 1.
  for (size_t i = 1; i < kKeyCount; ++i) {
    bool was = held_[i];
    // A press released before this frame still holds the key for one frame.
    bool now = holders_[i] != 0 || (pressed_since_[i] && !was);
    // Example of a tap between frames: holders_ is 0, pressed_since_ true and the key was up, so
    // it reads down and held. Next frame pressed_since_ is false, so it reads up.
    down_[i] = now && !was;
    up_[i] = was && !now;
    held_[i] = now;
    pressed_since_[i] = false;
  }

  float dt = engine.time().unscaled_delta_time();
  for (int a = 0; a < 2; ++a) {
    const AxisKeys& k = kAxisKeys[a];
    bool pos = held_[Index(k.positive[0])] || held_[Index(k.positive[1])];
    bool neg = held_[Index(k.negative[0])] || held_[Index(k.negative[1])];
    // Opposite keys cancel: with both held the target is 0, and the smoothed axis falls back to
    // the centre at the gravity rate.
    key_target_[a] = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
    // At the default 3 units per second, a frame of 0.1 s takes a fresh press from 0 to 0.3.
    key_axis_[a] = StepKeyAxis(key_axis_[a], key_target_[a], dt, rates_);
    float stick = 0;
    for (const Pad& p : pads_) {
      float v = ApplyDeadZone(a == kHorizontal ? p.left_x : p.left_y, dead_zone_);
      // Magnitudes are compared but the signed value is kept, so the pad pushed furthest wins in
      // either direction. With a dead zone of 0.2, a stick at -0.6 gives -(0.6 - 0.2) / 0.8 =
      // -0.5.
      if (std::fabs(v) > std::fabs(stick)) stick = v;
    }
    stick_axis_[a] = stick;
  }

  // Touches reported ended last frame are gone; the rest report what happened since.
  for (size_t i = 0; i < touches_.size();) {
    // After an erase the next record slides into slot i, so i advances only when nothing was
    // removed.
    if (touches_[i].reported_ended) {
      touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  frame_touches_.clear();
  for (TouchRecord& r : touches_) {
    Touch t;
    t.id = r.id;
    t.position = r.position;
    t.delta_position = r.position - r.frame_position;
    // Began is tested before ended so that a touch which starts and finishes between two frames is
    // seen twice: kBegan now, then kEnded next frame because r.ended is still set. It is erased
    // the frame after that.
    if (r.began) {
      t.phase = TouchPhase::kBegan;
      r.began = false;
    } else if (r.ended) {
      t.phase = TouchPhase::kEnded;
      r.reported_ended = true;
    } else {
      t.phase = r.moved ? TouchPhase::kMoved : TouchPhase::kStationary;
    }
    r.moved = false;
    // This is the baseline for the next delta, so it may change only after delta_position has been
    // computed above.
    r.frame_position = r.position;
    frame_touches_.push_back(t);
  }
}

// Only the two keyboard bits are cleared, so keys held by a gamepad or a script stay down, and
// finger and script touches go on. Gaining focus changes nothing here.
void InputSystem::OnFocus(Engine&, bool has_focus) {
  if (has_focus) return;
  for (size_t i = 1; i < kKeyCount; ++i)
    SetHolder(static_cast<Key>(i), kMainKey | kAltKey, false);
  if (TouchRecord* r = FindLive(kMouseSource)) TouchUp(kMouseSource, r->position);
}

// ---- Keys ---------------------------------------------------------------------------------

void InputSystem::SetHolder(Key key, uint8_t source, bool down) {
  size_t i = Index(key);
  // Key::kNone and out-of-range keys both map to index 0 and are dropped.
  if (!i) return;
  uint8_t before = holders_[i];
  holders_[i] = down ? (before | source) : (before & ~source);
  // Only the step from no holder to some holder is a press. With Return held (bits 1), keypad
  // Enter makes 3: no new press and no second navigation call. Releasing Return then leaves 2, so
  // the key stays held.
  if (before == 0 && holders_[i] != 0) {
    pressed_since_[i] = true;
    switch (key) {
      case Key::kUp: Notify(NavCommand::kUp); break;
      case Key::kDown: Notify(NavCommand::kDown); break;
      case Key::kLeft: Notify(NavCommand::kLeft); break;
      case Key::kRight: Notify(NavCommand::kRight); break;
      case Key::kReturn: Notify(NavCommand::kSubmit); break;
      case Key::kEscape: Notify(NavCommand::kCancel); break;
      default: break;
    }
  }
}

void InputSystem::ScriptKeyDown(Key key) { SetHolder(key, kScript, true); }
void InputSystem::ScriptKeyUp(Key key) { SetHolder(key, kScript, false); }

// When another source already holds the key, the tap adds and removes its own bit without a new
// press, so nothing changes.
void InputSystem::ScriptTap(Key key) {
  // Press and release before the next frame: BeginFrame turns that into one held frame.
  SetHolder(key, kScript, true);
  SetHolder(key, kScript, false);
}

// ---- Axes ---------------------------------------------------------------------------------

bool InputSystem::IsAxisName(std::string_view name) {
  return name == "Horizontal" || name == "Vertical";
}

// Though const, this records an unknown name in the mutable unknown_axes_, which is what limits
// the error to one per name instead of one per frame.
int InputSystem::AxisIndex(std::string_view name) const {
  if (name == "Horizontal") return kHorizontal;
  if (name == "Vertical") return kVertical;
  for (const std::string& n : unknown_axes_)
    if (n == name) return kNoAxis;
  unknown_axes_.emplace_back(name);
  log::Error("input: no axis named \"" + std::string(name) +
             "\" (there are Horizontal and Vertical); it reads 0");
  return kNoAxis;
}

float InputSystem::GetAxis(std::string_view name) const {
  int a = AxisIndex(name);
  if (a == kNoAxis) return 0;
  // The larger magnitude wins and a tie goes to the keys; the two are not added, so the result
  // stays within -1..1.
  return std::fabs(stick_axis_[a]) > std::fabs(key_axis_[a]) ? stick_axis_[a] : key_axis_[a];
}

float InputSystem::GetAxisRaw(std::string_view name) const {
  int a = AxisIndex(name);
  if (a == kNoAxis) return 0;
  // A key target of -1 or +1 cannot be exceeded by a stick, so the stick shows here only while the
  // keys are neutral.
  return std::fabs(stick_axis_[a]) > std::fabs(key_target_[a]) ? stick_axis_[a]
                                                                : key_target_[a];
}

// ---- Touches ------------------------------------------------------------------------------

const Touch& InputSystem::GetTouch(int index) const {
  ENGINE_ASSERT(index >= 0 && index < touch_count(), "GetTouch: index out of range");
  // The reference points into frame_touches_, which the next BeginFrame clears and refills, so
  // callers must not keep it across frames.
  return frame_touches_[static_cast<size_t>(index)];
}

// Ended records are skipped, so a source can go down again while its previous touch still waits to
// be reported; two records may then share one source. The pointer is into touches_ and does not
// survive an insertion or erase there.
InputSystem::TouchRecord* InputSystem::FindLive(int64_t source) {
  for (TouchRecord& r : touches_)
    if (r.source == source && !r.ended) return &r;
  return nullptr;
}

// Returns the lowest free id: with 0 and 2 in use it gives 1. The search ends because touches_ is
// finite.
int InputSystem::FreeTouchId() const {
  for (int id = 0;; ++id) {
    // A touch already reported ended is gone from the next frame, so its id is free.
    bool used = false;
    for (const TouchRecord& r : touches_) used = used || (r.id == id && !r.reported_ended);
    if (!used) return id;
  }
}

void InputSystem::TouchDown(int64_t source, Vec2 pixels) {
  // A second down from a source that is already down is treated as a move, which keeps at most one
  // live record per source.
  if (FindLive(source)) {
    TouchMove(source, pixels);
    return;
  }
  TouchRecord r;
  r.id = FreeTouchId();
  r.source = source;
  // Both positions start at the contact point, so the first delta covers just the movement since
  // the touch began.
  r.position = r.frame_position = pixels;
  r.began = true;
  touches_.push_back(r);
  NotifyPointer(r.id, ui::PointerPhase::kDown, pixels);
}

void InputSystem::TouchMove(int64_t source, Vec2 pixels) {
  TouchRecord* r = FindLive(source);
  if (!r) {
    // Only the mouse moves without being down: hover, for the UI.
    if (source == kMouseSource) NotifyPointer(0, ui::PointerPhase::kMove, pixels);
    return;
  }
  // An unchanged position neither marks the touch as moved nor calls the listeners.
  if (r->position == pixels) return;
  r->position = pixels;
  r->moved = true;
  NotifyPointer(r->id, ui::PointerPhase::kMove, pixels);
}

void InputSystem::TouchUp(int64_t source, Vec2 pixels) {
  TouchRecord* r = FindLive(source);
  if (!r) return;
  if (r->position != pixels) r->moved = true;
  r->position = pixels;
  // The record stays in touches_ until BeginFrame has reported the end; FindLive stops returning
  // it from here on.
  r->ended = true;
  NotifyPointer(r->id, ui::PointerPhase::kUp, pixels);
}

void InputSystem::ScriptTouch(Vec2 pixels) { TouchDown(kScriptSource, pixels); }

void InputSystem::ScriptTouchEnd() {
  if (TouchRecord* r = FindLive(kScriptSource)) TouchUp(kScriptSource, r->position);
}

// ---- Accelerometer ------------------------------------------------------------------------

Vec3 InputSystem::acceleration() const {
  if (script_tilt_) return script_g_;
  if (sensor_reading_) return sensor_g_;
  return stand_in_;
}

void InputSystem::ScriptTilt(float x) {
  x = math::Clamp(x, -1.0f, 1.0f);
  // The vector keeps length 1 g: x = 0.6 gives (0.6, 0, -0.8). The clamp above keeps the square
  // root's argument from going negative.
  script_g_ = Vec3(x, 0.0f, -std::sqrt(1.0f - x * x));
  script_tilt_ = true;
}

// ---- Listeners ----------------------------------------------------------------------------

void InputSystem::AddPointerListener(PointerListener listener) {
  pointer_listeners_.push_back(std::move(listener));
}

void InputSystem::AddNavigationListener(NavigationListener listener) {
  nav_listeners_.push_back(std::move(listener));
}

// Listeners run in the order they were added. One that added another here could reallocate the
// vector while it is being iterated.
void InputSystem::Notify(NavCommand command) {
  for (const NavigationListener& l : nav_listeners_) l(command);
}

void InputSystem::NotifyPointer(int id, ui::PointerPhase phase, Vec2 pixels) {
  for (const PointerListener& l : pointer_listeners_) l(id, phase, pixels);
}

}  // namespace engine::input
