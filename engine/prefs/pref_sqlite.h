// Small SQLite helpers shared by the store's files (internal to engine/prefs).
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace engine::prefs_internal {

// Another SQLite connection (a tool, a second game instance) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 2000;

// What a failed SQLite call says about the file.
enum class Failure {
  kDamaged,     // the bytes are not a sound database
  kLocked,      // another process holds it
  kUnwritable,  // the file or the disk refuses: read-only, full, I/O error
};

inline Failure Classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Failure::kLocked;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_AUTH:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
      return Failure::kUnwritable;
    default:
      return Failure::kDamaged;
  }
}

// A connection closed with the object.
using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// Finalises a statement when it goes out of scope.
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

inline std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  int bytes = sqlite3_column_bytes(stmt, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

// Runs a statement that needs no result rows; on failure sets `*why` and `*rc`.
inline bool Execute(sqlite3* db, std::string_view sql, std::string* why, int* rc = nullptr) {
  Statement stmt(db, sql);
  int step = SQLITE_OK;
  if (stmt.Prepared()) {
    while ((step = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
    }
    if (step == SQLITE_DONE) return true;
  }
  *why = sqlite3_errmsg(db);
  if (rc) *rc = sqlite3_extended_errcode(db);
  return false;
}

// Runs a statement whose first row's first column is the result.
inline bool QueryText(sqlite3* db, std::string_view sql, std::string* result, std::string* why,
                      int* rc = nullptr) {
  Statement stmt(db, sql);
  int step = stmt.Prepared() ? sqlite3_step(stmt.Get()) : SQLITE_ERROR;
  if (step == SQLITE_ROW) {
    *result = ColumnText(stmt.Get(), 0);
    return true;
  }
  *why = step == SQLITE_DONE ? "no result from " + std::string(sql) : sqlite3_errmsg(db);
  if (rc) *rc = step == SQLITE_DONE ? SQLITE_ERROR : sqlite3_extended_errcode(db);
  return false;
}

}  // namespace engine::prefs_internal
