// Prefs: the persistent key-value store for settings, progress and unlocks.
//
// Keys are case-sensitive strings; each holds one typed value (int32, float or string).
// Reads and writes go to an in-memory map, so they are cheap enough for any frame. Changes
// reach the SQLite file (WAL mode) behind the caller's back: a writer thread commits every
// changed key in one transaction about 0.25 s after the first unsaved change, and Flush()
// commits synchronously. Added to an engine as a system, the store is that engine's
// (PrefStore::Of) and flushes at every scene switch and focus loss; the app flushes at exit.
//
// A file that is not a readable store is renamed to PATH.corrupt-<unix time> (never
// deleted), one error line is logged, and a fresh store takes its place. When no file can
// be used at all (or another process holds it locked) the store keeps working in memory
// only, so callers never need to check.
//
// Threading: the game calls every public function from its main thread. Calls are also
// safe from other threads (an internal mutex guards the map), but they are not the
// intended use. The writer thread is internal: started by the constructor, joined by the
// destructor after a final flush. No disk I/O happens on a get or a set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

enum class PrefType { kInt, kFloat, kString };

// One key in a snapshot; only the field that matches `type` is meaningful.
struct PrefEntry {
  std::string key;
  PrefType type = PrefType::kInt;
  int32_t i = 0;
  float f = 0.0f;
  std::string s;
};

class PrefStore : public EngineSystem {
 public:
  // An in-memory-only store: nothing is read or written on disk (tests, fallbacks).
  PrefStore();
  // Opens or creates the store at `path` (missing parent directories are created) and loads
  // every key. Recovers from a bad file as described above; never throws for I/O problems.
  explicit PrefStore(const std::string& path);
  // Flushes, then stops the writer thread.
  ~PrefStore() override;

  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // The store added to `engine` as a system; an engine without one gets an in-memory store
  // of its own (made on first use), so callers never need to check.
  static PrefStore& Of(Engine& engine);

  // True when the key holds a value of any type.
  bool HasKey(std::string_view key) const;
  // The key's type, or nullopt when the key is absent.
  std::optional<PrefType> TypeOf(std::string_view key) const;

  // The value, or 0 / 0.0f / "" when the key is absent or holds another type.
  int32_t GetInt(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  std::string GetString(std::string_view key) const;

  // Stores the value (replacing any value and type the key had); visible to gets at once.
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // Commits every change made so far and returns once it is on disk. Returns false when the
  // store is memory-only or the write failed (logged; the changes stay queued for a retry).
  bool Flush();

  // Every key with its value, sorted by key (for tooling and debug views).
  std::vector<PrefEntry> Entries() const;

  // False when the store lives in memory only (by request, or because no file was usable).
  bool IsPersistent() const;
  // The path given to the constructor ("" for an in-memory store).
  const std::string& Path() const;

  // Engine hooks: a scene switch and a focus loss write the store through.
  void OnSceneSwitch(Engine&) override { Flush(); }
  void OnFocus(Engine&, bool has_focus) override {
    if (!has_focus) Flush();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where the game keeps its store: $XDG_DATA_HOME/truckrace/prefs.db, else
// $HOME/.local/share/truckrace/prefs.db, else ./prefs.db. A relative XDG_DATA_HOME is
// ignored, as the XDG base directory rules require.
std::string DefaultPrefsPath();

}  // namespace engine
