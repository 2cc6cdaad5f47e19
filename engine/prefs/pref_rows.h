// Reading a store's rows and checking its file (internal to engine/prefs).
#pragma once

#include <cstddef>
#include <string>

#include "engine/prefs/pref_db.h"

namespace engine::prefs_internal {

// Type codes as stored on disk. Fixed numbers, so reordering PrefType never breaks a file.
constexpr int kDiskInt = 0;
constexpr int kDiskFloat = 1;
constexpr int kDiskString = 2;

// The statement that writes one key; it prepares only on a table keyed by `key`.
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kCreateTableSql =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

enum class LoadStatus {
  kSound,       // every row read, the whole file checked
  kDamaged,     // the file needs a repair; `values` holds every row that could be read
  kLocked,      // another process holds the file
  kUnwritable,  // this connection cannot read the file (it would have to write to)
};

struct Loaded {
  LoadStatus status = LoadStatus::kSound;
  std::string why;         // what is wrong, for every status but kSound
  bool has_table = false;  // a sound file that already holds the prefs table
  size_t dropped = 0;      // rows found but not kept (bad type, bad value, a duplicate key)
  bool foreign = false;    // a readable database of some other program: nothing to salvage
};

// Runs the full integrity check on `db`, then reads every row of its prefs table into
// `*values` (cleared first). A damaged file still yields the rows that can be read: the
// table is walked from both ends, rows out of key order are dropped as damaged, and rows
// whose value does not match its type are dropped.
Loaded LoadRows(sqlite3* db, PrefMap* values);

}  // namespace engine::prefs_internal
