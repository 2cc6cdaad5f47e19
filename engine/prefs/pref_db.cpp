#include "engine/prefs/pref_db.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "engine/prefs/pref_files.h"
#include "engine/prefs/pref_pages.h"
#include "engine/prefs/pref_rows.h"
#include "engine/prefs/pref_sqlite.h"

namespace engine::prefs_internal {
namespace {

namespace fs = std::filesystem;

Connection Connect(const std::string& name, int flags, std::string* why, int* rc_out) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw, &sqlite3_close_v2);
  if (rc != SQLITE_OK) {
    *why = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    *rc_out = raw ? sqlite3_extended_errcode(raw) : rc;
    return Connection(nullptr, &sqlite3_close_v2);
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // Until the file has passed its checks, closing must not fold a WAL into it: a damaged
  // file is kept exactly as found.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return db;
}

std::string KeyCount(size_t n) {
  return std::to_string(n) + (n == 1 ? " key" : " keys");
}

// Binds one key and value to the upsert statement. The strings must outlive the step, so
// SQLite need not copy them.
void BindRow(sqlite3_stmt* upsert, const std::string& key, const PrefValue& value) {
  sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_int(upsert, 2, static_cast<int>(value.index()));
  if (const int32_t* i = std::get_if<int32_t>(&value)) {
    sqlite3_bind_int(upsert, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(upsert, 3, static_cast<double>(*f));
  } else {
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_text64(upsert, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
}

}  // namespace

// Turns a checked connection into a PrefDb ready for writes.
class DbBuilder {
 public:
  // Null on failure, with `*why` and `*rc` set.
  static std::unique_ptr<PrefDb> Finish(Connection db, bool has_table, std::string* why, int* rc) {
    std::unique_ptr<PrefDb> store(new PrefDb);
    sqlite3* raw = db.get();
    std::string mode;
    if (!QueryText(raw, "PRAGMA journal_mode=WAL", &mode, why, rc)) return nullptr;
    if (mode != "wal") {
      *why = "cannot switch to WAL mode (journal mode stays " + mode + ")";
      *rc = SQLITE_IOERR;
      return nullptr;
    }
    // FULL syncs the WAL at every commit, so a flush survives a power cut, not just a crash.
    if (!Execute(raw, "PRAGMA synchronous=FULL", why, rc)) return nullptr;
    if (!has_table && !Execute(raw, kCreateTableSql, why, rc)) return nullptr;
    struct {
      sqlite3_stmt** slot;
      std::string_view sql;
    } const statements[] = {
        {&store->begin_, "BEGIN IMMEDIATE"},
        {&store->commit_, "COMMIT"},
        {&store->rollback_, "ROLLBACK"},
        {&store->upsert_, kUpsertSql},
    };
    for (const auto& s : statements) {
      Statement stmt(raw, s.sql);
      if (!stmt.Prepared()) {
        *why = sqlite3_errmsg(raw);
        *rc = sqlite3_extended_errcode(raw);
        return nullptr;
      }
      *s.slot = stmt.Release();
    }
    // The file is sound: from now on closing may checkpoint it as usual.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    store->db_ = db.release();
    return store;
  }
};

namespace {

// A damaged store larger than this is not read page by page (a real one is a few pages).
constexpr size_t kMaxPageScanBytes = 64u << 20;

// Adds the rows that the file's pages hold for keys the table walk could not reach.
void AddPageRows(const std::string& path, const Loaded& loaded, PrefMap* values) {
  if (loaded.status != LoadStatus::kDamaged || loaded.foreign) return;
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<size_t>(std::min<uintmax_t>(size, kMaxPageScanBytes)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  for (PageRow& row : ReadPageRows(bytes))
    values->emplace(std::move(row.key), std::move(row.value));
}

// Writes `values` into a new store file at `path`, synced; removes it again on failure.
bool WriteFreshStore(const std::string& path, const PrefMap& values, std::string* why) {
  std::error_code ec;
  fs::remove(path, ec);
  fs::remove(path + "-journal", ec);
  int rc = SQLITE_OK;
  Connection db = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why, &rc);
  bool ok = db != nullptr;
  ok = ok && Execute(db.get(), "PRAGMA synchronous=FULL", why) && Execute(db.get(), "BEGIN", why) &&
       Execute(db.get(), kCreateTableSql, why);
  if (ok) {
    Statement upsert(db.get(), kUpsertSql);
    ok = upsert.Prepared();
    for (auto it = values.begin(); ok && it != values.end(); ++it) {
      BindRow(upsert.Get(), it->first, it->second);
      ok = sqlite3_step(upsert.Get()) == SQLITE_DONE;
      sqlite3_reset(upsert.Get());
    }
    if (!ok) *why = sqlite3_errmsg(db.get());
  }
  ok = ok && Execute(db.get(), "COMMIT", why);
  db.reset();
  if (!ok) {
    fs::remove(path, ec);
    fs::remove(path + "-journal", ec);
  }
  return ok;
}

// Loads what can be read of a file that this process cannot write to now.
OpenResult LoadWithoutWriting(const std::string& path, const std::string& write_why,
                              PrefMap* values) {
  OpenResult result;
  std::string why;
  int rc = SQLITE_OK;
  Loaded loaded;
  loaded.status = LoadStatus::kUnwritable;
  if (Connection db = Connect(path, SQLITE_OPEN_READONLY, &why, &rc))
    loaded = LoadRows(db.get(), values);
  if (loaded.status == LoadStatus::kUnwritable) {
    // A WAL file needs its -shm index, which cannot be made on a full disk or a read-only
    // folder; an immutable connection reads the main file without one.
    if (Connection db =
            Connect(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &why, &rc))
      loaded = LoadRows(db.get(), values);
  }
  if (loaded.status == LoadStatus::kLocked) {
    values->clear();
    result.errors.push_back("prefs: store " + path + " is locked by another process (" +
                            loaded.why + "); keeping preferences in memory only");
    return result;
  }
  if (loaded.status == LoadStatus::kUnwritable) values->clear();
  AddPageRows(path, loaded, values);
  const bool read_only = IsReadOnlyLocation(path);
  result.access = read_only ? DbAccess::kReadOnly : DbAccess::kPaused;
  std::string line = "prefs: ";
  if (read_only) {
    line += "store " + path + " is read-only (" + write_why + "); loaded " +
            KeyCount(values->size()) + ", changes are kept in memory only";
  } else {
    line += "cannot write store " + path + " (" +
            (IsDiskFull(path) ? "the disk is full" : write_why) + "); loaded " +
            KeyCount(values->size()) +
            ", saving is paused: changes are kept in memory and saved once the disk takes "
            "writes again";
  }
  if (loaded.status == LoadStatus::kDamaged)
    line += "; the file is damaged (" + loaded.why +
            ") and will be repaired once it can be "
            "written";
  if (loaded.status == LoadStatus::kUnwritable)
    line += "; its keys cannot be read either (" + loaded.why + ")";
  result.errors.push_back(line);
  return result;
}

// A sound, writable connection: finish it, or fall back to loading without writes.
OpenResult FinishOpen(const std::string& path, Connection db, const Loaded& loaded, bool created,
                      PrefMap* values) {
  OpenResult result;
  std::string why;
  int rc = SQLITE_OK;
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    // SQLite opens a write-protected file read-only without complaint; only now can we tell.
    db.reset();
    return LoadWithoutWriting(path, "the file is read-only", values);
  }
  result.db = DbBuilder::Finish(std::move(db), loaded.has_table, &why, &rc);
  if (!result.db) {
    if (Classify(rc) == Failure::kLocked) {
      values->clear();
      result.errors.push_back("prefs: store " + path + " is locked by another process (" + why +
                              "); keeping preferences in memory only");
      return result;
    }
    return LoadWithoutWriting(path, why, values);
  }
  // A new file's name must survive a power cut as well as its first commit.
  if (created) SyncParentDirectory(path);
  result.access = DbAccess::kWritable;
  result.info = "prefs: opened " + path + " (" + KeyCount(values->size()) + ")";
  return result;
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

OpenResult PrefDb::Open(const std::string& path, PrefMap* values) {
  values->clear();
  OpenResult result;
  if (std::string problem = StorePathProblem(path); !problem.empty()) {
    result.errors.push_back("prefs: " + path + " is not a store file (" + problem +
                            "); keeping preferences in memory only");
    return result;
  }
  std::error_code dir_error;
  fs::path parent = fs::path(path).parent_path();
  // Reported below, and only if the file then cannot be created: that error says more.
  if (!parent.empty()) fs::create_directories(parent, dir_error);
  const bool existed = Exists(path);

  std::string why;
  int rc = SQLITE_OK;
  // Read-write from the start: only a writer can roll back a journal left by a crash.
  Connection db = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &why, &rc);
  if (!db) {
    if (existed) return LoadWithoutWriting(path, why, values);
    if (dir_error) why = "cannot create " + parent.string() + ": " + dir_error.message();
    result.errors.push_back("prefs: cannot create store " + path + " (" + why +
                            "); keeping preferences in memory only");
    return result;
  }
  Loaded loaded = LoadRows(db.get(), values);
  switch (loaded.status) {
    case LoadStatus::kSound:
      return FinishOpen(path, std::move(db), loaded, !existed, values);
    case LoadStatus::kLocked:
      values->clear();
      // Another process holds the file; it is not ours to repair, and probably healthy.
      result.errors.push_back("prefs: store " + path + " is locked by another process (" +
                              loaded.why + "); keeping preferences in memory only");
      return result;
    case LoadStatus::kUnwritable:
      db.reset();
      if (!existed) {
        std::error_code ec;
        fs::remove(path, ec);  // the empty file this attempt just made
        result.errors.push_back("prefs: cannot create store " + path + " (" + loaded.why +
                                "); keeping preferences in memory only");
        return result;
      }
      return LoadWithoutWriting(path, loaded.why, values);
    case LoadStatus::kDamaged:
      break;
  }

  // Repair: the readable rows go into a fresh file, which then takes the damaged one's place
  // while the damaged one stays beside it untouched.
  db.reset();  // closes without a checkpoint, so the WAL stays as found
  AddPageRows(path, loaded, values);
  const std::string fresh = path + ".repair";
  const std::string aside = UnusedAsideName(path);
  std::string repair_why;
  bool repaired = WriteFreshStore(fresh, *values, &repair_why);
  if (repaired && !KeepAside(path, aside, &repair_why)) {
    std::error_code ec;
    fs::remove(fresh, ec);
    repaired = false;
  }
  if (repaired && std::rename(fresh.c_str(), path.c_str()) != 0) {
    repair_why = "cannot rename " + fresh + " to " + path;
    repaired = false;
  }
  const size_t kept = values->size();
  std::string line = "prefs: store " + path + " was damaged (" + loaded.why + "); kept " +
                     KeyCount(kept) + ", dropped " + std::to_string(loaded.dropped) +
                     (loaded.dropped == 1 ? " bad row" : " bad rows");
  if (!repaired) {
    // Nothing was renamed or replaced: the next attempt repairs from the same file.
    OpenResult fallback = LoadWithoutWriting(path, repair_why, values);
    if (fallback.access != DbAccess::kNone) {
      fallback.errors.assign(1, line + "; cannot repair it now (" + repair_why +
                                    "), so changes are kept in memory and saved once it can be");
    }
    return fallback;
  }
  SyncParentDirectory(path);
  PrefMap reloaded;
  db = Connect(path, SQLITE_OPEN_READWRITE, &why, &rc);
  Loaded check = db ? LoadRows(db.get(), &reloaded) : Loaded{LoadStatus::kUnwritable, why};
  if (check.status != LoadStatus::kSound) {
    result = LoadWithoutWriting(path, check.why, values);
  } else {
    result = FinishOpen(path, std::move(db), check, false, &reloaded);
    *values = std::move(reloaded);
  }
  result.info.clear();
  result.errors.assign(1, line + "; the damaged file is kept as " + aside);
  return result;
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
    BindRow(upsert_, key, value);
    if (sqlite3_step(upsert_) != SQLITE_DONE) return fail();
    sqlite3_reset(upsert_);
  }
  sqlite3_clear_bindings(upsert_);
  if (sqlite3_step(commit_) != SQLITE_DONE) return fail();
  sqlite3_reset(commit_);
  return true;
}

}  // namespace engine::prefs_internal
