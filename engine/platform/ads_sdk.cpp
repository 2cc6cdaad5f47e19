/*
 * Stores an advert's event handlers and runs them on whichever thread raises the event, skipping
 * unset ones. One non-recursive mutex covers both swapping and running, so SetHandlers waits for a
 * running handler, and a handler must not call SetHandlers on its own advert.
 */
#include "engine/platform/ads_sdk.h"

#include "engine/core/engine.h"

namespace engine::ads {

AdsSdk* AdsSdk::Of(const Engine& engine) { return engine.GetSystem<AdsSdk>(); }

void Interstitial::SetHandlers(AdEvents events) {
  std::lock_guard lock(handlers_mutex_);
  handlers_ = std::move(events);
}

void Interstitial::RaiseLoaded() {
  std::lock_guard lock(handlers_mutex_);
  if (handlers_.loaded) handlers_.loaded();
}

void Interstitial::RaiseFailedToLoad(const std::string& reason) {
  std::lock_guard lock(handlers_mutex_);
  if (handlers_.failed_to_load) handlers_.failed_to_load(reason);
}

void Interstitial::RaiseOpening() {
  std::lock_guard lock(handlers_mutex_);
  if (handlers_.opening) handlers_.opening();
}

void Interstitial::RaiseClosed() {
  std::lock_guard lock(handlers_mutex_);
  if (handlers_.closed) handlers_.closed();
}

}  // namespace engine::ads
