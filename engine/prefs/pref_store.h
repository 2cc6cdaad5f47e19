// Prefs: the persistent key-value store for settings, progress and unlocks.
//
// Keys are case-sensitive strings; each holds one typed value (int32, float or string).
// Reads and writes go to an in-memory map, so they are cheap enough for any frame; no get
// or set does disk I/O. Added to an engine as a system, the store is that engine's
// (PrefStore::Of): it closes a group at the end of every frame and flushes at every scene
// switch and focus loss; the app flushes at exit.
//
// Commits. Sets are handed to the file in whole groups, and a group reaches the file in one
// SQLite transaction, never in part: the sets of one frame form a group, and
// BeginGroup()/EndGroup() (or a PrefGroup) make a group that spans frames or must stay
// whole whatever happens around it, such as a purchase that takes the money and grants the
// item. A writer thread commits the handed-over groups about 0.25 s after the first of
// them; Flush() commits synchronously. Every commit is synced to the disk before it counts
// as done, so a flushed change survives a power cut as well as a killed process.
//
// Opening. The whole file is checked (the store is small). A journal left by a crashed
// writer is rolled back by SQLite itself. A damaged file is repaired, never thrown away:
// every row that can still be read goes into a fresh file that takes its place, one error
// line says how many keys were kept and how many bad rows were dropped, and the damaged file
// stays beside it unchanged, byte for byte, as PATH.corrupt-<unix time>. A file that cannot
// be written (a read-only file, folder or mount; a full disk) is loaded read-only: one error
// line says so, changes are kept in memory and saved once the file takes writes again. A
// path that is not a regular file (a directory, a device) is never opened or renamed: the
// store keeps working in memory, as it does when no file can be made at all or another
// process holds the file locked. Callers never need to check.
//
// Threading: the game calls every public function from its main thread. Calls are also
// safe from other threads (an internal mutex guards the map), but they are not the
// intended use. The writer thread is internal: started by the constructor, joined by the
// destructor after a final flush.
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

// How a store reaches its file.
enum class PrefPersistence {
  kWritable,    // changes reach the file
  kReadOnly,    // loaded from a read-only file, folder or mount; changes kept in memory
  kPaused,      // loaded, but the disk takes no writes now (full, failing); changes kept in
                // memory and saved once it does
  kMemoryOnly,  // no file: by request, or none could be used
};

class PrefStore : public EngineSystem {
 public:
  // An in-memory-only store: nothing is read or written on disk (tests, fallbacks).
  PrefStore();
  // Opens or creates the store at `path` (missing parent directories are created) and loads
  // every key. Repairs or falls back as described above; never throws for I/O problems.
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

  // Ends the group being made: the sets since the last call are handed to the writer as
  // one group (unless an explicit group is still open). The engine calls it after every
  // frame; tools and tests without an engine call it themselves.
  void CloseGroup();
  // Opens an explicit group: every set until the matching EndGroup() commits in one
  // transaction with the sets around it. Groups nest; the outermost EndGroup() closes it.
  void BeginGroup();
  void EndGroup();

  // Commits every change made so far and returns once it is synced to disk. Inside an open
  // group it commits only what was handed over before, so the group stays whole. Returns
  // false when the store is memory-only, cannot be written, or the write failed (logged;
  // the changes stay queued for a retry).
  bool Flush();

  // Every key with its value, sorted by key (for tooling and debug views).
  std::vector<PrefEntry> Entries() const;

  // True when the store is bound to its file, even one it cannot write now; false when it
  // lives in memory only (by request, or because no file was usable).
  bool IsPersistent() const;
  // Whether changes reach the file now (it can change as a full disk frees up).
  PrefPersistence Persistence() const;
  // The path given to the constructor ("" for an in-memory store).
  const std::string& Path() const;

  // Engine hooks: a frame's end closes its group (so add the store after the systems whose
  // frame work sets keys); a scene switch and a focus loss write the store through.
  void EndFrame(Engine&) override { CloseGroup(); }
  void OnSceneSwitch(Engine&) override { Flush(); }
  void OnFocus(Engine&, bool has_focus) override {
    if (!has_focus) Flush();
  }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Keeps a group open for its lifetime: the sets made meanwhile commit in one transaction.
class PrefGroup {
 public:
  explicit PrefGroup(PrefStore& store) : store_(store) { store_.BeginGroup(); }
  ~PrefGroup() { store_.EndGroup(); }
  PrefGroup(const PrefGroup&) = delete;
  PrefGroup& operator=(const PrefGroup&) = delete;

 private:
  PrefStore& store_;
};

// Why `path` cannot name a store file ("it is a directory", "it is a device", ...), or ""
// when it is a regular file, a link to one, or does not exist yet.
std::string PrefsPathProblem(const std::string& path);

// Where the game keeps its store: $XDG_DATA_HOME/truckrace/prefs.db, else
// $HOME/.local/share/truckrace/prefs.db, else ./prefs.db. A relative XDG_DATA_HOME is
// ignored, as the XDG base directory rules require.
std::string DefaultPrefsPath();

}  // namespace engine
