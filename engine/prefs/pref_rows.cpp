#include "engine/prefs/pref_rows.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/prefs/pref_sqlite.h"

namespace engine::prefs_internal {
namespace {

static_assert(std::is_same_v<std::variant_alternative_t<kDiskInt, PrefValue>, int32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<kDiskFloat, PrefValue>, float>);
static_assert(std::is_same_v<std::variant_alternative_t<kDiskString, PrefValue>, std::string>);

// One row as found; `value` is empty when the row is not something this store writes.
struct RawRow {
  bool key_is_text = false;
  std::string key;
  std::optional<PrefValue> value;
};

std::optional<PrefValue> DecodeValue(sqlite3_stmt* stmt) {
  if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return std::nullopt;
  const int value_type = sqlite3_column_type(stmt, 2);
  switch (sqlite3_column_int64(stmt, 1)) {
    case kDiskInt: {
      if (value_type != SQLITE_INTEGER) return std::nullopt;
      sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
      return PrefValue(static_cast<int32_t>(v));
    }
    case kDiskFloat:
      // SQLite stores NaN as NULL; reading it back as NaN keeps a round trip exact.
      if (value_type == SQLITE_NULL) return PrefValue(std::numeric_limits<float>::quiet_NaN());
      if (value_type != SQLITE_FLOAT && value_type != SQLITE_INTEGER) return std::nullopt;
      return PrefValue(static_cast<float>(sqlite3_column_double(stmt, 2)));
    case kDiskString:
      if (value_type != SQLITE_TEXT) return std::nullopt;
      return PrefValue(ColumnText(stmt, 2));
    default:
      return std::nullopt;
  }
}

// Reads rows until the end or the first error; returns SQLITE_DONE or the error code.
int Scan(sqlite3* db, std::string_view sql, std::vector<RawRow>* rows, std::string* why) {
  Statement stmt(db, sql);
  if (!stmt.Prepared()) {
    *why = sqlite3_errmsg(db);
    return sqlite3_extended_errcode(db);
  }
  int rc;
  while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
    RawRow& row = rows->emplace_back();
    row.key_is_text = sqlite3_column_type(stmt.Get(), 0) == SQLITE_TEXT;
    if (row.key_is_text) row.key = ColumnText(stmt.Get(), 0);
    if (row.key_is_text) row.value = DecodeValue(stmt.Get());
  }
  if (rc == SQLITE_DONE) return rc;
  *why = sqlite3_errmsg(db);
  return sqlite3_extended_errcode(db);
}

// Marks the rows of the longest run in strictly rising key order. In a table stored in key
// order, a row outside that run is out of place (a damaged key).
std::vector<bool> InKeyOrder(const std::vector<RawRow>& rows) {
  std::vector<bool> keep(rows.size(), false);
  std::vector<size_t> tails;  // index of the last row of the best run of each length
  std::vector<size_t> prev(rows.size(), SIZE_MAX);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].key_is_text) continue;
    auto pos = std::lower_bound(tails.begin(), tails.end(), i,
                                [&](size_t t, size_t row) { return rows[t].key < rows[row].key; });
    // Of two copies of a key that both fit the run, the first stays.
    if (pos != tails.end() && rows[*pos].key == rows[i].key) continue;
    if (pos != tails.begin()) prev[i] = *(pos - 1);
    if (pos == tails.end())
      tails.push_back(i);
    else
      *pos = i;
  }
  for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = prev[i])
    keep[i] = true;
  return keep;
}

bool StoredInKeyOrder(sqlite3* db) {
  std::string sql;
  std::string ignored;
  if (!QueryText(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", &sql,
                 &ignored))
    return true;  // an unreadable schema: assume the layout this store writes
  std::transform(sql.begin(), sql.end(), sql.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return sql.find("WITHOUT ROWID") != std::string::npos;
}

}  // namespace

Loaded LoadRows(sqlite3* db, PrefMap* values) {
  values->clear();
  Loaded out;
  auto damaged = [&](const std::string& why) {
    if (out.status == LoadStatus::kSound) out.why = why;
    out.status = LoadStatus::kDamaged;
  };
  // Records a failed call; false when it is not damage, so there is nothing to salvage.
  auto failed = [&](int rc, const std::string& why) {
    Failure f = Classify(rc);
    if (f == Failure::kDamaged) {
      damaged(why);
      return true;
    }
    out.status = f == Failure::kLocked ? LoadStatus::kLocked : LoadStatus::kUnwritable;
    out.why = why;
    return false;
  };

  {
    // The full check, not the quick one: it also finds keys stored twice or out of order.
    Statement check(db, "PRAGMA integrity_check");
    int rc = check.Prepared() ? sqlite3_step(check.Get()) : sqlite3_extended_errcode(db);
    if (rc == SQLITE_ROW) {
      std::string first = ColumnText(check.Get(), 0);
      if (first != "ok") damaged("integrity check: " + first);
    } else if (!failed(rc == SQLITE_DONE ? SQLITE_CORRUPT : sqlite3_extended_errcode(db),
                       sqlite3_errmsg(db))) {
      return out;
    }
  }

  std::vector<std::string> columns;
  {
    Statement info(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    int rc = info.Prepared() ? SQLITE_ROW : sqlite3_extended_errcode(db);
    while (info.Prepared() && (rc = sqlite3_step(info.Get())) == SQLITE_ROW)
      columns.push_back(ColumnText(info.Get(), 0));
    if (rc != SQLITE_DONE) {
      failed(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
      return out;  // no readable schema: nothing to salvage
    }
  }
  if (columns.empty()) {
    std::string count;
    std::string why;
    int rc = SQLITE_OK;
    if (!QueryText(db, "SELECT count(*) FROM sqlite_master", &count, &why, &rc)) {
      failed(rc, why);
    } else if (count != "0") {
      damaged("it holds other tables but no prefs table");
      out.foreign = out.why == "it holds other tables but no prefs table";
    }
    return out;  // an empty file is a sound, new store
  }
  auto has = [&](const char* name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
  };
  if (!has("key") || !has("type") || !has("value")) {
    damaged("the prefs table has other columns");
    out.foreign = true;
    return out;
  }
  if (columns.size() != 3) damaged("the prefs table has other columns");
  if (!Statement(db, kUpsertSql).Prepared()) damaged("the prefs table is not keyed by key");
  out.has_table = true;

  std::vector<RawRow> forward;
  std::string why;
  int rc = Scan(db, "SELECT key, type, value FROM prefs", &forward, &why);
  if (rc != SQLITE_DONE && !failed(rc, why)) return out;

  const bool key_order = StoredInKeyOrder(db);
  auto take = [&](const std::vector<RawRow>& rows) {
    std::vector<bool> keep = key_order ? InKeyOrder(rows) : std::vector<bool>(rows.size(), true);
    for (size_t i = 0; i < rows.size(); ++i)
      if (keep[i] && rows[i].value) values->emplace(rows[i].key, *rows[i].value);  // first wins
  };
  take(forward);
  if (values->size() != forward.size())
    damaged("rows that do not match their type or stand out of key order");

  if (out.status == LoadStatus::kDamaged) {
    // A damaged page can end a walk early; walking from the other end finds the rows behind it.
    std::vector<RawRow> backward;
    std::string ignored;
    Scan(db, "SELECT key, type, value FROM prefs ORDER BY key DESC", &backward, &ignored);
    std::reverse(backward.begin(), backward.end());
    std::set<std::string, std::less<>> forward_keys;
    for (const RawRow& row : forward)
      if (row.key_is_text) forward_keys.insert(row.key);
    size_t found = forward.size();
    for (const RawRow& row : backward)
      if (row.key_is_text && forward_keys.insert(row.key).second) ++found;
    take(backward);
    out.dropped = found > values->size() ? found - values->size() : 0;
  }
  return out;
}

}  // namespace engine::prefs_internal
