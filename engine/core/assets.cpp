#include "engine/core/assets.h"

namespace engine {

Assets& Assets::Global() {
  static Assets assets;
  return assets;
}

void Assets::AddKind(const std::string& kind, Loader loader) {
  std::lock_guard lock(mutex_);
  DropCachedLocked(kind);
  loaders_[kind] = std::move(loader);
}

void Assets::RemoveKind(const std::string& kind) {
  std::lock_guard lock(mutex_);
  DropCachedLocked(kind);
  loaders_.erase(kind);
}

void Assets::DropCachedLocked(const std::string& kind) {
  const std::string prefix = kind + ":";
  std::erase_if(cache_, [&](const auto& kv) { return kv.first.rfind(prefix, 0) == 0; });
}

bool Assets::HasKind(std::string_view kind) const {
  std::lock_guard lock(mutex_);
  return loaders_.count(std::string(kind)) > 0;
}

std::shared_ptr<void> Assets::Get(std::string_view kind, std::string_view name,
                                  std::string& error) {
  std::string key = std::string(kind) + ":" + std::string(name);
  Loader loader;
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto lit = loaders_.find(std::string(kind));
    if (lit == loaders_.end()) {
      error = "a known asset kind (\"" + std::string(kind) + "\" is not one)";
      return nullptr;
    }
    loader = lit->second;
  }
  std::shared_ptr<void> asset = loader(name, error);
  if (!asset) return nullptr;
  std::lock_guard lock(mutex_);
  cache_.emplace(key, asset);
  return asset;
}

void Assets::ReleaseUnused() {
  std::lock_guard lock(mutex_);
  std::erase_if(cache_, [](const auto& kv) { return kv.second.use_count() == 1; });
}

size_t Assets::cached_count() const {
  std::lock_guard lock(mutex_);
  return cache_.size();
}

}  // namespace engine
