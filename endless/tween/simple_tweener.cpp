#include "endless/tween/simple_tweener.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/log.h"

namespace SimpleTween {

namespace {
// The one runner of an engine.
struct EngineRunner {
  engine::Ref<SimpleTweener> runner;
};
}  // namespace

SimpleTweener* SimpleTweener::instance = nullptr;

void SimpleTweener::Reflect(engine::TypeBuilder<SimpleTweener>& t) {
  t.Property("activeTweens", &SimpleTweener::activeTweens);
  t.Static("instance", &SimpleTweener::instance);
}

SimpleTweener& SimpleTweener::Of(engine::Engine& engine) {
  EngineRunner& slot = engine.Own<EngineRunner>();
  // A runner whose object is being destroyed already reads null: tweens added now belong
  // to a fresh one.
  if (!slot.runner) {
    engine::Registry::Global().Add<SimpleTweener>();
    SimpleTweener* made = engine.CreateObject("TweenHandler")->AddComponent<SimpleTweener>();
    slot.runner = made;
    instance = made;
  }
  return *slot.runner;
}

void SimpleTweener::ReportUnsupported(const std::type_info& type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  engine::log::Error(std::string("Tween type not supported ") +
                     (status == 0 && readable ? readable : type.name()));
  std::free(readable);
}

void SimpleTweener::Append(const TweenPtr& tween) {
  tween->runner_ = this;
  if (updating_) {
    tween->pass_ = pass_;
    tween->chain_ = running_chain_ + 1;
  }
  tweens.push_back(tween);
}

void SimpleTweener::RemoveTween(const TweenPtr& tween) {
  if (!tween || tween->removed_) return;
  if (SimpleTweener* runner = tween->runner_.get()) runner->Remove(tween);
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
  ++pass_;
  // Compacts in place: the tweens kept stay at the front in their order. Callbacks and
  // setters may append (the loop reads the size each round) or remove, so no reference into
  // the list is held across a call.
  size_t kept = 0;
  for (size_t i = 0; i < tweens.size(); ++i) {
    Tween* tween = tweens[i].get();
    if (!tween->removed_ && !tween->target_.alive()) tween->removed_ = true;
    const bool made_now = tween->pass_ == pass_;
    if (!tween->removed_ && !(made_now && tween->chain_ > kMaxChainPerPass)) {
      running_chain_ = made_now ? tween->chain_ : 0;
      tween->Advance(dt, unscaled_dt);
      if (!tween->removed_ && tween->IsComplete()) {
        tween->removed_ = true;
        // The setter may have destroyed the target: then the callback is not called either.
        if (tween->callback && tween->target_.alive()) {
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
  // The tweens die with their runner; whoever still holds one holds an inert tween.
  for (const TweenPtr& tween : tweens) tween->removed_ = true;
  tweens.clear();
}

}  // namespace SimpleTween
