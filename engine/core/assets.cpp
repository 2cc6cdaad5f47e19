/*
 * Loads named assets through one loader per kind and shares them under the key "kind:name". Get
 * looks in the owning cache, then in the weak one, and calls the loader last; the kind's Keep
 * value decides which cache receives the result. One mutex guards the kinds and both caches.
 */
#include "engine/core/assets.h"

namespace engine {

Assets& Assets::Global() {
  static Assets assets;
  return assets;
}

void Assets::AddKind(const std::string& kind, Loader loader, Keep keep) {
  std::lock_guard lock(mutex_);
  DropCachedLocked(kind);
  kinds_[kind] = {std::move(loader), keep};
}

void Assets::RemoveKind(const std::string& kind) {
  std::lock_guard lock(mutex_);
  DropCachedLocked(kind);
  kinds_.erase(kind);
}

void Assets::DropCachedLocked(const std::string& kind) {
  // The colon keeps a kind from matching a longer one: "mesh:" is no prefix of "meshes:box".
  const std::string prefix = kind + ":";
  auto of_kind = [&](const auto& kv) { return kv.first.rfind(prefix, 0) == 0; };
  std::erase_if(cache_, of_kind);
  std::erase_if(in_use_, of_kind);
}

bool Assets::HasKind(std::string_view kind) const {
  std::lock_guard lock(mutex_);
  return kinds_.count(std::string(kind)) > 0;
}

std::shared_ptr<void> Assets::Get(std::string_view kind, std::string_view name,
                                  std::string& error) {
  std::string key = std::string(kind) + ":" + std::string(name);
  Kind k;
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    if (auto it = in_use_.find(key); it != in_use_.end()) {
      if (std::shared_ptr<void> alive = it->second.lock()) return alive;
    }
    auto kit = kinds_.find(std::string(kind));
    if (kit == kinds_.end()) {
      error = "a known asset kind (\"" + std::string(kind) + "\" is not one)";
      return nullptr;
    }
    // Copied so that the loader runs after the lock is released; a loader that itself calls Get
    // would otherwise block on the mutex.
    k = kit->second;
  }
  std::shared_ptr<void> asset = k.loader(name, error);
  if (!asset) return nullptr;
  std::lock_guard lock(mutex_);
  if (k.keep == Keep::kWhileUsed)
    in_use_[key] = asset;
  else
    cache_.emplace(key, asset);
  return asset;
}

void Assets::ReleaseUnused() {
  std::lock_guard lock(mutex_);
  // A count of 1 means the cache holds the last reference.
  std::erase_if(cache_, [](const auto& kv) { return kv.second.use_count() == 1; });
  std::erase_if(in_use_, [](const auto& kv) { return kv.second.expired(); });
}

size_t Assets::cached_count() const {
  std::lock_guard lock(mutex_);
  size_t alive = cache_.size();
  for (const auto& [key, asset] : in_use_) alive += !asset.expired();
  return alive;
}

}  // namespace engine
