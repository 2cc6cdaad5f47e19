#include "engine/platform/ads_sdk.h"

namespace engine::ads {
namespace {
AdsSdk* g_sdk = nullptr;
}

AdsSdk* Sdk() { return g_sdk; }
void SetSdk(AdsSdk* sdk) { g_sdk = sdk; }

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
