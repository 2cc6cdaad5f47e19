// Helpers shared by the store's tests: files as bytes, captured error lines, databases made
// with plain SQLite (standing in for files some other program wrote).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine::prefs_test {

// A fresh directory "/tmp/PREFIX.XXXXXX"; "" when none could be made.
inline std::string MakeTempDir(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + ".XXXXXX";
  return mkdtemp(name.data()) ? name : std::string();
}

// The store files a store set aside in `dir` (without their -wal, -shm and -journal
// companions), sorted.
inline std::vector<std::string> AsideFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("prefs.db.corrupt-", 0) != 0) continue;
    if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
    found.push_back(entry.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

inline std::vector<std::string> ErrorLines() {
  std::vector<std::string> errors;
  for (const LogLine& line : log::CapturedLines())
    if (line.level == LogLevel::kError) errors.push_back(line.message);
  return errors;
}

// Runs `sql` on the database at `path` with plain SQLite.
inline void MakeDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace engine::prefs_test
