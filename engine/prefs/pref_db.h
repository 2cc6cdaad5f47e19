// PrefDb: the SQLite file behind a PrefStore (internal to engine/prefs).
//
// Owns one read-write connection in WAL mode with a single table prefs(key, type, value).
// Open() loads every key, checking the whole file first (the store is small), and repairs a
// damaged file: the rows that can still be read go into a fresh file that takes the
// damaged one's place, and the damaged file stays beside it, byte for byte, as
// PATH.corrupt-<unix time>. A file that cannot be written (read-only file, folder or mount,
// full disk) is still loaded, read-only if need be. Write() commits a batch in one synced
// transaction. Not thread-safe: PrefStore serialises every call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::prefs_internal {

// The alternative index is the PrefType value (kInt, kFloat, kString).
using PrefValue = std::variant<int32_t, float, std::string>;
// Ordered so snapshots come out sorted; std::less<> allows lookups by string_view.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// How an opened store reaches its file.
enum class DbAccess {
  kWritable,  // a connection that takes writes
  kReadOnly,  // loaded, but the file, its folder or its mount is read-only
  kPaused,    // loaded, but the file cannot take writes now (full disk, I/O error)
  kNone,      // nothing loaded from a file; no later attempt will help
};

class PrefDb;

struct OpenResult {
  std::unique_ptr<PrefDb> db;  // set exactly when access is kWritable
  DbAccess access = DbAccess::kNone;
  std::vector<std::string> errors;  // lines for the error log, at most one per open
  std::string info;                 // the line for the info log when all went well
};

class PrefDb {
 public:
  // Opens, checks and if need be repairs the store at `path` and loads its keys into
  // `*values` (cleared first). Never renames or writes anything that is not a regular file.
  static OpenResult Open(const std::string& path, PrefMap* values);
  ~PrefDb();

  PrefDb(const PrefDb&) = delete;
  PrefDb& operator=(const PrefDb&) = delete;

  // Upserts every entry of `batch` in one transaction, synced to the disk before it returns.
  // On failure rolls back, sets `*error` and returns false; the file keeps its contents.
  bool Write(const PrefMap& batch, std::string* error);

 private:
  PrefDb() = default;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;

  friend class DbBuilder;
};

// Why `path` cannot hold a store ("it is a directory", "it is a device", ...), or "" when it
// is a regular file, a link to one, or absent.
std::string StorePathProblem(const std::string& path);

}  // namespace engine::prefs_internal
