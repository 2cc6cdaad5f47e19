#include "endless/tween/simple_tweener.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace SimpleTween {

SimpleTweener* SimpleTweener::instance = nullptr;

void SimpleTweener::Reflect(engine::TypeBuilder<SimpleTweener>& t) {
  t.Property("activeTweens", &SimpleTweener::activeTweens);
}

SimpleTweener& SimpleTweener::Runner() {
  // A runner whose object is queued for destruction goes with its scene at the end of this
  // frame: tweens added now belong to a fresh one.
  if (!instance || instance->game_object()->destroy_queued()) {
    engine::Engine* engine = engine::Engine::Current();
    engine::Registry::Global().Add<SimpleTweener>();
    instance = engine->CreateObject("TweenHandler")->AddComponent<SimpleTweener>();
  }
  return *instance;
}

void SimpleTweener::ReportUnsupported(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  engine::log::Error(std::string("Tween type not supported ") +
                     (status == 0 && readable ? readable : type.name()));
  std::free(readable);
}

void SimpleTweener::Append(TweenPtr tween) { tweens.push_back(std::move(tween)); }

void SimpleTweener::RemoveTween(const TweenPtr& tween) {
  if (instance && tween) instance->Remove(tween);
}

void SimpleTweener::Remove(const TweenPtr& tween) {
  auto it = std::find(tweens.begin(), tweens.end(), tween);
  if (it == tweens.end()) return;
  tween->removed_ = true;
  if (updating_) {
    // The pass in progress skips it, and drops it from the part it already went through.
    removed_during_update_ = true;
    return;
  }
  tweens.erase(it);
  activeTweens = static_cast<int32_t>(tweens.size());
}

void SimpleTweener::Update() {
  const engine::Time& time = engine().time();
  const float dt = time.delta_time();
  const float unscaled_dt = time.unscaled_delta_time();

  updating_ = true;
  removed_during_update_ = false;
  // Compacts in place: `kept` tweens stay at the front in their order. Callbacks may append
  // (the loop reads the size each round) or remove, so no reference into the list is held
  // across a call.
  size_t kept = 0;
  for (size_t i = 0; i < tweens.size(); ++i) {
    Tween* tween = tweens[i].get();
    if (!tween->removed_) {
      tween->Advance(dt, unscaled_dt);
      if (!tween->removed_ && tween->IsComplete()) {
        tween->removed_ = true;
        if (tween->callback) {
          // Moved out for the call, so a callback that replaces itself does not destroy the
          // function that is running; put back for whoever still holds the tween.
          SimpleTween::Callback cb = std::move(tween->callback);
          cb();
          if (!tween->callback) tween->callback = std::move(cb);
        }
      }
    }
    if (!tweens[i]->removed_) {
      if (kept != i) tweens[kept] = std::move(tweens[i]);
      ++kept;
    }
  }
  tweens.resize(kept);
  if (removed_during_update_)
    std::erase_if(tweens, [](const TweenPtr& tween) { return tween->removed_; });
  updating_ = false;
  activeTweens = static_cast<int32_t>(tweens.size());
}

void SimpleTweener::OnDestroy() {
  if (instance == this) instance = nullptr;
}

}  // namespace SimpleTween
