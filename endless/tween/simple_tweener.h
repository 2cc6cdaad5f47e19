// SimpleTweener: the runner that advances every tween once a frame (game code never animates
// values by hand; every fade, slide, count-up and pulse of the mode is a tween).
//
// One runner lives in the current scene, on an object "TweenHandler" that AddTween creates on
// first use (and again after the runner was destroyed with its scene). Each Update:
//   for each tween in creation order: advance it by the frame step (game or real time); once
//   its progress reaches 1, call its callback (if any) and drop it. Tweens added by a callback
//   are advanced in the same pass; a tween removed during the pass neither advances nor
//   completes again.
// Game-time tweens stand still while the time scale is 0; real-time ones keep running.
// A frame allocates nothing once the list has grown to its working size.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <type_traits>
#include <vector>

#include "endless/tween/tween.h"
#include "engine/core/registry.h"

namespace SimpleTween {

class SimpleTweener : public engine::Component {
  ENGINE_COMPONENT(SimpleTweener)
 public:
  // The runner tweens are added to; null until the first AddTween and after its object was
  // destroyed.
  static SimpleTweener* instance;

  // A tween of the value read by `getter` (once, now) to `end` over `duration` seconds, for
  // M one of float, int32_t, Vec2, Vec3, Color. The setter gets the start value at once; the
  // tween advances from the next runner pass that reaches it. Any other M logs the error
  // "Tween type not supported <type>" and returns null.
  template <class M>
  static TweenPtr AddTween(std::type_identity_t<Getter<M>> getter,
                           std::type_identity_t<Setter<M>> setter, std::type_identity_t<M> end,
                           float duration);

  // Takes `tween` out of the runner's list; its callback never fires. A tween that is not in
  // the list, or null, is ignored.
  static void RemoveTween(const TweenPtr& tween);

  int32_t activeTweens = 0;  // tweens left after the last update (for inspection)
  std::vector<TweenPtr> tweens;  // in creation order

  void Update() override;
  void OnDestroy() override;

 private:
  // The runner of the current scene, created when there is none.
  static SimpleTweener& Runner();
  static void ReportUnsupported(const std::type_info& type);
  void Append(TweenPtr tween);
  void Remove(const TweenPtr& tween);

  bool updating_ = false;
  bool removed_during_update_ = false;
};

template <class M>
TweenPtr SimpleTweener::AddTween(std::type_identity_t<Getter<M>> getter,
                                 std::type_identity_t<Setter<M>> setter,
                                 std::type_identity_t<M> end, float duration) {
  TweenPtr tween;
  if constexpr (std::is_same_v<M, float>) {
    tween = std::make_shared<TweenFloat>(std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<M, int32_t>) {
    tween = std::make_shared<TweenInt>(std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<M, engine::Vec2>) {
    tween = std::make_shared<TweenVector2>(std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<M, engine::Vec3>) {
    tween = std::make_shared<TweenVector3>(std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<M, engine::Color>) {
    tween = std::make_shared<TweenColor>(std::move(setter), getter(), end, duration);
  } else {
    ReportUnsupported(typeid(M));
    return nullptr;
  }
  Runner().Append(tween);
  return tween;
}

}  // namespace SimpleTween
