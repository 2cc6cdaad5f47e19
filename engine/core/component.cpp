/*
 * Forwards a component's requests to its engine and keeps the engine's may-run flags in step with
 * the enabled and resting state. Most calls need an owner, so they are valid once the component is
 * attached.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/routine.h"

namespace engine {

Transform* Component::transform() const { return &owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }

bool Component::is_active_and_enabled() const {
  return enabled_ && owner_ && owner_->active_in_hierarchy();
}

void Component::set_enabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before attachment just the flag changes; the engine reads it when the component is attached.
  if (!owner_) return;
  engine().SetMayRun(this, enabled);
  // A component that has not woken gets its OnEnable after Awake, from the engine.
  if (!owner_->active_in_hierarchy() || !awoken_) return;
  if (enabled)
    engine().EnableComponent(this);
  else
    engine().DisableComponent(this);
}

void Component::Rest(unsigned mask) {
  if (mask == resting_) return;
  resting_ = mask;
  if (owner_) engine().SetMayRun(this, enabled_ && owner_->active_in_hierarchy());
}

void Component::SetResting(FrameHook hook, bool resting) {
  const unsigned bit = 1u << static_cast<int>(hook);
  Rest(resting ? resting_ | bit : resting_ & ~bit);
}

void Component::set_resting(bool resting) {
  // 7 is 1 + 2 + 4, the bits of the three frame hooks.
  Rest(resting ? 7u : 0u);
}

void Component::Invoke(std::string_view operation, float delay) {
  engine().Invoke(*this, operation, delay, 0.0f);
}
void Component::InvokeRepeating(std::string_view operation, float delay, float rate) {
  // The engine takes a rate of 0 as a single call, so a rate of 0 or less becomes one fixed step.
  engine().Invoke(*this, operation, delay, rate > 0 ? rate : kFixedStep);
}
void Component::CancelInvoke() { engine().CancelInvoke(*this, ""); }
void Component::CancelInvoke(std::string_view operation) {
  // To the engine an empty name means every operation, so it is stopped here.
  if (!operation.empty()) engine().CancelInvoke(*this, operation);
}
bool Component::IsInvoking(std::string_view operation) const {
  return engine().IsInvoking(*this, operation);
}
void Component::StartRoutine(Routine routine) { engine().StartRoutine(this, std::move(routine)); }
void Component::StopAllRoutines() { engine().StopRoutines(this); }

}  // namespace engine
