// SimpleTweener: the runner that advances every tween once a frame (game code never animates
// values by hand; every fade, slide, count-up and pulse of the mode is a tween).
//
// Each engine has at most one runner, on an object "TweenHandler" of its current scene that
// AddTween creates on first use (and again after the runner was destroyed with its scene).
// Each Update:
//   for each tween in creation order: drop it if its target was destroyed; else advance it by
//   the frame step (game or real time); once its progress reaches 1, call its callback (if
//   any) and drop it. Tweens added by a callback are advanced in the same pass; a tween
//   removed during the pass neither advances nor completes again.
// A chain of tweens each made by the last one's completion runs at most kMaxChainPerPass
// links deep in one pass (the rest wait for the next frame), so a tween that restarts
// itself from its callback can never hold a frame up, however long the frame.
// Game-time tweens stand still while the time scale is 0; real-time ones keep running.
// A frame allocates nothing once the list has grown to its working size.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "endless/tween/tween.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace SimpleTween {

class SimpleTweener : public engine::Component {
  ENGINE_COMPONENT(SimpleTweener)
 public:
  // The runner made most recently (for inspection); null once it is destroyed.
  static SimpleTweener* instance;

  // A tween of the value read by `getter` (once, now) to `end` over `duration` seconds, for
  // M one of float, int32_t, Vec2, Vec3, Color, run by the runner of the target's engine.
  // The setter gets the start value at once; the tween advances from the next runner pass
  // that reaches it, and stops without a call once `target` is destroyed. A target already
  // destroyed gets an inert tween that never calls anything. Any other M logs the error
  // "Tween type not supported <type>" and returns null.
  template <class M>
  static TweenPtr AddTween(TweenTarget target, std::type_identity_t<Getter<M>> getter,
                           std::type_identity_t<Setter<M>> setter, std::type_identity_t<M> end,
                           float duration);

  // Takes `tween` out of its runner's list; its callback never fires. A tween that is not in
  // a list (completed, removed, its runner gone), or null, is ignored.
  static void RemoveTween(const TweenPtr& tween);

  // The runner of `engine`, created in its current scene when it has none.
  static SimpleTweener& Of(engine::Engine& engine);

  // How many links of a chain of tweens made by tweens run in one pass.
  static constexpr uint32_t kMaxChainPerPass = 16;

  int32_t activeTweens = 0;      // tweens left after the last update (for inspection)
  std::vector<TweenPtr> tweens;  // in creation order

  void Update() override;
  void OnDestroy() override;

 private:
  template <class Typed, class M>
  static TweenPtr Make(TweenTarget& target, Getter<M>& getter, Setter<M>& setter, M end,
                       float duration);
  static void ReportUnsupported(const std::type_info& type);
  void Append(const TweenPtr& tween);
  void Remove(const TweenPtr& tween);

  bool updating_ = false;
  bool removed_during_update_ = false;
  uint32_t pass_ = 0;           // counts the updates
  uint32_t running_chain_ = 0;  // chain depth of the tween whose setter or callback runs
};

template <class Typed, class M>
TweenPtr SimpleTweener::Make(TweenTarget& target, Getter<M>& getter, Setter<M>& setter, M end,
                             float duration) {
  if (!target.alive()) {
    auto inert = std::make_shared<Typed>(nullptr, end, end, duration);
    inert->target_ = target;
    inert->removed_ = true;
    return inert;
  }
  auto tween = std::make_shared<Typed>(std::move(setter), getter(), end, duration);
  tween->target_ = target;
  // The getter or the setter may have destroyed the target.
  if (target.alive())
    Of(target.engine()).Append(tween);
  else
    tween->removed_ = true;
  return tween;
}

template <class M>
TweenPtr SimpleTweener::AddTween(TweenTarget target, std::type_identity_t<Getter<M>> getter,
                                 std::type_identity_t<Setter<M>> setter,
                                 std::type_identity_t<M> end, float duration) {
  if constexpr (std::is_same_v<M, float>) {
    return Make<TweenFloat, M>(target, getter, setter, end, duration);
  } else if constexpr (std::is_same_v<M, int32_t>) {
    return Make<TweenInt, M>(target, getter, setter, end, duration);
  } else if constexpr (std::is_same_v<M, engine::Vec2>) {
    return Make<TweenVector2, M>(target, getter, setter, end, duration);
  } else if constexpr (std::is_same_v<M, engine::Vec3>) {
    return Make<TweenVector3, M>(target, getter, setter, end, duration);
  } else if constexpr (std::is_same_v<M, engine::Color>) {
    return Make<TweenColor, M>(target, getter, setter, end, duration);
  } else {
    ReportUnsupported(typeid(M));
    return nullptr;
  }
}

}  // namespace SimpleTween
