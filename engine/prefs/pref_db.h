// PrefDb: the SQLite file behind a PrefStore (internal to engine/prefs).
//
// Owns one connection in WAL mode with a single table prefs(key, type, value). Open()
// validates the file and moves a bad one aside; Write() commits a batch in one transaction.
// Not thread-safe: PrefStore serialises every call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::prefs_internal {

// The alternative index is the PrefType value (kInt, kFloat, kString).
using PrefValue = std::variant<int32_t, float, std::string>;
// Ordered so snapshots come out sorted; std::less<> allows lookups by string_view.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

class PrefDb {
 public:
  // Opens or creates the store at `path` and loads its keys into `*values`. A file that is
  // not a readable store is renamed aside and replaced by a fresh one. Returns nullptr when
  // no usable file could be made; every failure logs exactly one error line.
  static std::unique_ptr<PrefDb> Open(const std::string& path, PrefMap* values);
  ~PrefDb();

  PrefDb(const PrefDb&) = delete;
  PrefDb& operator=(const PrefDb&) = delete;

  // Upserts every entry of `batch` in one transaction. On failure rolls back, sets `*error`
  // and returns false; the file keeps its previous contents.
  bool Write(const PrefMap& batch, std::string* error);

 private:
  PrefDb() = default;
  // One open-and-validate pass over `path`; returns nullptr and sets `*why` on failure, and
  // `*locked` when the cause is another process holding the file rather than the file itself.
  static std::unique_ptr<PrefDb> Attempt(const std::string& path, PrefMap* values, std::string* why,
                                         bool* locked);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

}  // namespace engine::prefs_internal
