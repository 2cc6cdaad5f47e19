// Assets: named resources (meshes, materials, clips, prefabs) that settings refer to as
// "kind:name" strings, e.g. "mesh:box" or "clip:ButtonPress".
//
// Each engine layer registers a loader for its kind at start-up; loaded assets are cached
// and shared. A kind registered with Keep::kWhileUsed is cached only while something else
// holds the asset (large data a scene brings, such as music): the last holder frees it, and
// the next request loads it again. Field type AssetRef<T> (T declares kAssetKind) reads such strings through the
// scene loader. Loaders run on the main thread, at scene build time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/field_codec.h"

namespace engine {

class Assets {
 public:
  using Loader = std::function<std::shared_ptr<void>(std::string_view name, std::string& error)>;
  enum class Keep { kAlways, kWhileUsed };

  static Assets& Global();

  // Replaces the loader of `kind`; assets cached for it earlier are dropped, since they came
  // from the loader being replaced.
  void AddKind(const std::string& kind, Loader loader, Keep keep = Keep::kAlways);
  // Drops the loader and the cached assets of `kind`.
  void RemoveKind(const std::string& kind);
  bool HasKind(std::string_view kind) const;
  // Cached load; nullptr plus `error` when the kind or the name is unknown.
  std::shared_ptr<void> Get(std::string_view kind, std::string_view name, std::string& error);
  // Drops cached assets that nothing else holds any more.
  void ReleaseUnused();
  // Assets cached and alive.
  size_t cached_count() const;

 private:
  struct Kind {
    Loader loader;
    Keep keep = Keep::kAlways;
  };
  void DropCachedLocked(const std::string& kind);
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Kind> kinds_;
  std::unordered_map<std::string, std::shared_ptr<void>> cache_;  // "kind:name"
  std::unordered_map<std::string, std::weak_ptr<void>> in_use_;   // Keep::kWhileUsed kinds
};

// A typed handle to an asset, as a settings field.
template <class T>
struct AssetRef {
  std::shared_ptr<T> asset;
  std::string name;  // without the kind prefix
  T* get() const { return asset.get(); }
  T* operator->() const { return asset.get(); }
  explicit operator bool() const { return static_cast<bool>(asset); }
};

template <class T>
struct FieldCodec<AssetRef<T>> {
  static std::string TypeName() { return std::string(T::kAssetKind); }
  static bool Assign(AssetRef<T>& out, const Value& in, ResolveContext& ctx,
                     std::string& expected) {
    const std::string prefix = std::string(T::kAssetKind) + ":";
    if (in.is_none()) return out = {}, true;
    if (!in.is_string() || in.as_string().rfind(prefix, 0) != 0)
      return expected = "a \"" + prefix + "NAME\" asset", false;
    std::string name = in.as_string().substr(prefix.size());
    std::string error;
    std::shared_ptr<void> a = ctx.ResolveAsset(T::kAssetKind, name, error);
    if (!a) return expected = error, false;
    out.asset = std::static_pointer_cast<T>(a);
    out.name = std::move(name);
    return true;
  }
  static Value Get(const AssetRef<T>& in) {
    return in.asset ? Value(std::string(T::kAssetKind) + ":" + in.name) : Value();
  }
};

}  // namespace engine
