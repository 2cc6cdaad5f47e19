#include "engine/prefs/pref_db.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "engine/core/log.h"

namespace engine::prefs_internal {
namespace {

namespace fs = std::filesystem;

// Type codes as stored on disk. Fixed numbers, so reordering PrefType never breaks a file.
constexpr int kDiskInt = 0;
constexpr int kDiskFloat = 1;
constexpr int kDiskString = 2;
static_assert(std::is_same_v<std::variant_alternative_t<kDiskInt, PrefValue>, int32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<kDiskFloat, PrefValue>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<kDiskString, PrefValue>, std::string>);

// Another SQLite connection (a tool, a second game instance) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 2000;

// Companion files SQLite keeps next to the database; they belong to it when it moves.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Finalises a statement used only while opening.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) {
    rc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Prepared() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  sqlite3_stmt* Get() const { return stmt_; }
  // Hands the statement over to a longer-lived owner.
  sqlite3_stmt* Release() {
    sqlite3_stmt* stmt = stmt_;
    stmt_ = nullptr;
    return stmt;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  int bytes = sqlite3_column_bytes(stmt, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// Runs a statement that needs no result rows.
bool Execute(sqlite3* db, std::string_view sql, std::string* why) {
  Statement stmt(db, sql);
  if (!stmt.Prepared()) {
    *why = sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    *why = sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// Runs a statement whose first row's first column is a single text result.
bool QueryText(sqlite3* db, std::string_view sql, std::string* result, std::string* why) {
  Statement stmt(db, sql);
  if (!stmt.Prepared()) {
    *why = sqlite3_errmsg(db);
    return false;
  }
  int rc = sqlite3_step(stmt.Get());
  if (rc != SQLITE_ROW) {
    *why = rc == SQLITE_DONE ? std::string("no result from ") + std::string(sql)
                             : std::string(sqlite3_errmsg(db));
    return false;
  }
  *result = ColumnText(stmt.Get(), 0);
  return true;
}

// Decodes one row of the prefs table; false when it is not something this store writes.
bool DecodeRow(sqlite3_stmt* stmt, std::string* key, PrefValue* value) {
  if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return false;
  if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return false;
  *key = ColumnText(stmt, 0);
  int value_type = sqlite3_column_type(stmt, 2);
  switch (sqlite3_column_int64(stmt, 1)) {
    case kDiskInt: {
      if (value_type != SQLITE_INTEGER) return false;
      sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
      *value = static_cast<int32_t>(v);
      return true;
    }
    case kDiskFloat:
      // SQLite stores NaN as NULL; reading it back as NaN keeps a round trip exact.
      if (value_type == SQLITE_NULL) {
        *value = std::numeric_limits<float>::quiet_NaN();
        return true;
      }
      if (value_type != SQLITE_FLOAT && value_type != SQLITE_INTEGER) return false;
      *value = static_cast<float>(sqlite3_column_double(stmt, 2));
      return true;
    case kDiskString:
      if (value_type != SQLITE_TEXT) return false;
      *value = ColumnText(stmt, 2);
      return true;
    default: return false;
  }
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool IsLockError(sqlite3* db) {
  int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Checks an existing file and loads its keys through a read-only connection that never
// checkpoints on close, so a file that fails the checks keeps its bytes and its WAL exactly
// as found. Sets `*locked` when the failure is another process holding the file.
bool ReadExisting(const std::string& path, PrefMap* values, bool* has_table, std::string* why,
                  bool* locked) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    *why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return false;
  }
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  auto failed = [&] {
    *locked = IsLockError(raw);
    return false;
  };

  std::string check;
  if (!QueryText(raw, "PRAGMA quick_check", &check, why)) return failed();
  if (check != "ok") {
    *why = "integrity check failed: " + check;
    return false;
  }

  std::vector<std::string> columns;
  {
    Statement stmt(raw, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    if (!stmt.Prepared()) {
      *why = sqlite3_errmsg(raw);
      return failed();
    }
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW)
      columns.push_back(ColumnText(stmt.Get(), 0));
    if (rc != SQLITE_DONE) {
      *why = sqlite3_errmsg(raw);
      return failed();
    }
  }
  *has_table = !columns.empty();
  if (!*has_table) {
    std::string count;
    if (!QueryText(raw, "SELECT count(*) FROM sqlite_master", &count, why)) return failed();
    if (count != "0") {
      *why = "it holds other tables but no prefs table";
      return false;
    }
    return true;
  }
  if (columns != std::vector<std::string>{"key", "type", "value"}) {
    *why = "the prefs table has unexpected columns";
    return false;
  }
  Statement stmt(raw, "SELECT key, type, value FROM prefs");
  if (!stmt.Prepared()) {
    *why = sqlite3_errmsg(raw);
    return failed();
  }
  while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
    std::string key;
    PrefValue value;
    if (!DecodeRow(stmt.Get(), &key, &value)) {
      *why = "a row holds an unknown type or a value that does not match its type";
      return false;
    }
    values->insert_or_assign(std::move(key), std::move(value));
  }
  if (rc != SQLITE_DONE) {
    *why = sqlite3_errmsg(raw);
    return failed();
  }
  return true;
}

// Renames `path` and its companions to an unused PATH.corrupt-<unix time>[-N].
bool MoveAside(const std::string& path, std::string* aside, std::string* why) {
  const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
  auto taken = [](const std::string& candidate) {
    if (Exists(candidate)) return true;
    for (const char* suffix : kCompanionSuffixes)
      if (Exists(candidate + suffix)) return true;
    return false;
  };
  // rename() silently replaces its target, so pick a name that nothing holds yet.
  std::string dest = base;
  for (int n = 2; taken(dest); ++n) dest = base + "-" + std::to_string(n);

  std::error_code ec;
  fs::rename(path, dest, ec);
  if (ec) {
    *why = ec.message();
    return false;
  }
  *aside = dest;
  for (const char* suffix : kCompanionSuffixes) {
    // A stale WAL left beside the fresh file would be replayed into it, so this must succeed.
    if (!Exists(path + suffix)) continue;
    fs::rename(path + suffix, dest + suffix, ec);
    if (ec) {
      *why = "moved it to " + dest + " but cannot move " + path + suffix + ": " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace

PrefDb::~PrefDb() {
  sqlite3_finalize(begin_);
  sqlite3_finalize(commit_);
  sqlite3_finalize(rollback_);
  sqlite3_finalize(upsert_);
  // Closing the last connection checkpoints the WAL into the main file.
  sqlite3_close_v2(db_);
}

std::unique_ptr<PrefDb> PrefDb::Attempt(const std::string& path, PrefMap* values, std::string* why,
                                        bool* locked) {
  values->clear();
  *locked = false;
  bool has_table = false;
  if (Exists(path) && !ReadExisting(path, values, &has_table, why, locked)) return nullptr;

  std::unique_ptr<PrefDb> store(new PrefDb);
  int rc =
      sqlite3_open_v2(path.c_str(), &store->db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *why = store->db_ ? sqlite3_errmsg(store->db_) : sqlite3_errstr(rc);
    return nullptr;
  }
  sqlite3* db = store->db_;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  auto failed = [&] {
    *locked = IsLockError(db);
    return nullptr;
  };

  std::string mode;
  if (!QueryText(db, "PRAGMA journal_mode=WAL", &mode, why)) return failed();
  // SQLite opens a write-protected file read-only without complaint; only now can we tell.
  if (sqlite3_db_readonly(db, "main") == 1) {
    *why = "the file is read-only";
    return nullptr;
  }
  if (mode != "wal") {
    *why = "cannot switch to WAL mode (journal mode stays " + mode + ")";
    return nullptr;
  }
  // In WAL mode NORMAL loses no committed data on a process crash, only on power loss.
  if (!Execute(db, "PRAGMA synchronous=NORMAL", why)) return failed();
  if (!has_table &&
      !Execute(db,
               "CREATE TABLE IF NOT EXISTS prefs("
               "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID",
               why)) {
    return failed();
  }

  struct {
    sqlite3_stmt** slot;
    std::string_view sql;
  } const statements[] = {
      {&store->begin_, "BEGIN IMMEDIATE"},
      {&store->commit_, "COMMIT"},
      {&store->rollback_, "ROLLBACK"},
      {&store->upsert_,
       "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
  };
  for (const auto& s : statements) {
    Statement stmt(db, s.sql);
    if (!stmt.Prepared()) {
      *why = sqlite3_errmsg(db);
      return failed();
    }
    *s.slot = stmt.Release();
  }
  return store;
}

std::unique_ptr<PrefDb> PrefDb::Open(const std::string& path, PrefMap* values) {
  std::error_code dir_error;
  fs::path parent = fs::path(path).parent_path();
  // Reported below, and only if the file then cannot be created: that error says more.
  if (!parent.empty()) fs::create_directories(parent, dir_error);
  const bool existed = Exists(path);

  std::string why;
  bool locked = false;
  std::unique_ptr<PrefDb> db = Attempt(path, values, &why, &locked);
  if (db) {
    log::Info("prefs: opened " + path + " (" + std::to_string(values->size()) + " keys)");
    return db;
  }
  values->clear();
  if (locked) {
    // Another process holds the file; it is not ours to move, and probably healthy.
    log::Error("prefs: store " + path + " is locked by another process (" + why +
               "); keeping preferences in memory only");
    return nullptr;
  }
  if (!existed) {
    if (dir_error) why = "cannot create " + parent.string() + ": " + dir_error.message();
    log::Error("prefs: cannot create store " + path + " (" + why +
               "); keeping preferences in memory only");
    return nullptr;
  }

  std::string aside;
  std::string move_why;
  if (!MoveAside(path, &aside, &move_why)) {
    log::Error("prefs: cannot read store " + path + " (" + why + ") and cannot move it aside (" +
               move_why + "); keeping preferences in memory only");
    return nullptr;
  }
  std::string fresh_why;
  db = Attempt(path, values, &fresh_why, &locked);
  if (!db) {
    values->clear();
    log::Error("prefs: cannot read store " + path + " (" + why + "); moved it aside to " + aside +
               ", but cannot create a fresh store (" + fresh_why +
               "); keeping preferences in memory only");
    return nullptr;
  }
  log::Error("prefs: cannot read store " + path + " (" + why + "); moved it aside to " + aside +
             " and started a fresh store");
  return db;
}

bool PrefDb::Write(const PrefMap& batch, std::string* error) {
  auto fail = [&] {
    *error = sqlite3_errmsg(db_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    sqlite3_reset(begin_);
    sqlite3_reset(commit_);
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    return false;
  };

  // Each step's error is read before any reset, which would replace the message.
  if (sqlite3_step(begin_) != SQLITE_DONE) return fail();
  sqlite3_reset(begin_);
  for (const auto& [key, value] : batch) {
    // The batch outlives the statement's use of it, so SQLite need not copy the text.
    sqlite3_bind_text64(upsert_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(value.index()));
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_text64(upsert_, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE) return fail();
    sqlite3_reset(upsert_);
  }
  sqlite3_clear_bindings(upsert_);
  if (sqlite3_step(commit_) != SQLITE_DONE) return fail();
  sqlite3_reset(commit_);
  return true;
}

}  // namespace engine::prefs_internal
