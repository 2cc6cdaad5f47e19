// Tween: one value driven from a start to an end value over a duration, through an easing
// curve, by calling a setter every frame (see simple_tweener.h for the runner that does).
//
// A tween may wait a delay first, run on real (unscaled) time instead of game time, and call
// a completion callback once. Tweens are shared: the runner holds every running one, and a
// caller may keep the TweenPtr it was given to change its settings or remove it later; a
// tween that completed or was removed stays a valid, inert object for as long as a caller
// holds it.
//
// The typed tweens call their setter with the start value as soon as they are constructed,
// so the driven value jumps to the start when the tween is created.
//
// Every tween the runner holds is bound to a target (TweenTarget): the object or component
// its setter and callback reach. Once the target is destroyed the tween stops at once,
// without another call of its setter or its callback, so no tween ever reaches a destroyed
// object.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "endless/tween/easing.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace SimpleTween {

using Callback = std::function<void()>;
template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(T)>;

class Tween;
class SimpleTweener;
using TweenPtr = std::shared_ptr<Tween>;

// What a tween drives: an object, or one component (given as a pointer; held as a Ref).
class TweenTarget {
 public:
  TweenTarget(engine::GameObject* object) : object_(object) {}
  TweenTarget(engine::Component* component) : component_(component) {}

  // Not destroyed (a Destroy call counts at once, though the engine frees at frame end).
  bool alive() const { return object_ || component_; }
  // The engine the target belongs to; only while alive.
  engine::Engine& engine() const { return object_ ? object_->engine() : component_->engine(); }

 private:
  engine::Ref<engine::GameObject> object_;
  engine::Ref<engine::Component> component_;
};

// The shortest duration a tween runs for: a duration of 0 would divide by zero.
inline constexpr float kMinDuration = 0.01f;

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  float duration = 1.0f;  // seconds of running time, at least kMinDuration
  float delay = 0.0f;     // seconds still to wait before progress starts
  float t = 0.0f;         // linear progress, clamped to [0, 1]
  Easing ease = Easing::EaseOut;
  SimpleTween::Callback callback;  // called once on completion; may be empty
  bool useRealTime = false;        // advance by the unscaled frame time

  // Applies the eased progress `blend` to the driven value.
  virtual void SetValue(float blend) = 0;

  // Settings; each returns this tween so that they chain (null for a tween not held by a
  // TweenPtr, as the runner always holds them).
  // Replaces the completion callback (an empty one clears it).
  TweenPtr OnCompleted(SimpleTween::Callback cb);
  // Waits `d` seconds (of the tween's clock) before progress starts.
  TweenPtr Delay(float d);
  TweenPtr Ease(Easing e);
  TweenPtr UseRealTime(bool b);

  // Progress has reached 1.
  bool IsComplete() const { return t >= 1.0f; }
  const SimpleTween::Callback& Callback() const { return callback; }

  // One frame: consumes the delay, or advances t by dt / duration and sets the value. `dt`
  // is the game-time step, `unscaled_dt` the real one. The runner calls it (after checking
  // that the target is alive).
  void Advance(float dt, float unscaled_dt);

  const TweenTarget& target() const { return target_; }

 protected:
  explicit Tween(float run_time) : duration(run_time < kMinDuration ? kMinDuration : run_time) {}

 private:
  friend class SimpleTweener;
  TweenTarget target_{static_cast<engine::GameObject*>(nullptr)};
  engine::Ref<SimpleTweener> runner_;  // the runner whose list holds it
  bool removed_ = false;               // taken out of the runner; never advances or completes again
  // Made by a tween's setter or callback during the runner's pass number `pass_`, at this
  // depth of such a chain (the runner bounds how deep a chain runs in one pass).
  uint32_t pass_ = 0;
  uint32_t chain_ = 0;
};

// Tween of a value that blends as start * (1 - b) + end * b: float, vectors, colours.
template <class T>
class BlendTween : public Tween {
 public:
  BlendTween(Setter<T> set, T start, T end, float run_time)
      : Tween(run_time), setter(std::move(set)), startVal(start), endVal(end) {
    if (setter) setter(startVal);
  }
  void SetValue(float blend) override {
    if (setter) setter(startVal * (1.0f - blend) + endVal * blend);
  }

  Setter<T> setter;
  T startVal;
  T endVal;
};

class TweenFloat final : public BlendTween<float> {
 public:
  using BlendTween::BlendTween;
};

class TweenVector2 final : public BlendTween<engine::Vec2> {
 public:
  using BlendTween::BlendTween;
};

class TweenVector3 final : public BlendTween<engine::Vec3> {
 public:
  using BlendTween::BlendTween;
};

// Red, green, blue and opacity, each blended.
class TweenColor final : public BlendTween<engine::Color> {
 public:
  using BlendTween::BlendTween;
};

// An integer tween blends as floats and sets the result truncated toward zero, so the end
// value is set only on completion.
class TweenInt final : public Tween {
 public:
  TweenInt(Setter<int32_t> set, int32_t start, int32_t end, float run_time);
  void SetValue(float blend) override;

  Setter<int32_t> setter;
  float startVal;
  float endVal;
};

}  // namespace SimpleTween
