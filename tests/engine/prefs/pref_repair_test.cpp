// Damaged stores: whatever happened to the file, the game starts with every key that is
// still intact, and the damaged file stays beside the repaired one byte for byte.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using prefs_test::ErrorLines;
using prefs_test::Garbage;
using prefs_test::MakeDatabase;
using prefs_test::ReadBytes;
using prefs_test::WriteBytes;

using Value = std::variant<int32_t, float, std::string>;
using Career = std::map<std::string, Value>;

// Runs one parameterized test over a table of ways to damage a store. Each run writes a known
// career, damages the closed file, records the resulting bytes and works out which keys must
// survive. A first open has to serve those keys with their old types and values and accept new
// writes; a second open has to find the new values and report nothing. The damaged bytes and the
// integrity verdict must be taken before the first open, because that open may replace the file.
constexpr int kCareerKeys = 308;
constexpr size_t kPageSize = 4096;  // SQLite's default, which the store keeps

// Keys that never occur inside one another, so each can be found in the file's bytes.
std::string CareerKey(int i) {
  // Three digits and a closing dot give every key the same length of seven, as in "key005.", which
  // RenameKeyInPlace relies on.
  char key[16];
  std::snprintf(key, sizeof(key), "key%03d.", i);
  return key;
}

// A career of 308 keys of every type; two long strings spill onto overflow pages.
Career MakeCareer() {
  // The type follows i % 3: key006. is the integer 6007, key004. the float 4.25, key005. the
  // string "value of 5". Quarters are exact in binary, so floats can be compared with ==. Keys 2
  // and 200 both fall in the string branch, and their 6000 characters cannot fit a 4096-byte page.
  Career career;
  for (int i = 0; i < kCareerKeys; ++i) {
    switch (i % 3) {
      case 0:
        career[CareerKey(i)] = int32_t{i * 1000 + 7};
        break;
      case 1:
        career[CareerKey(i)] = static_cast<float>(i) + 0.25f;
        break;
      default:
        career[CareerKey(i)] = (i == 2 || i == 200)
                                   ? std::string(6000, static_cast<char>('a' + i % 26))
                                   : "value of " + std::to_string(i);
    }
  }
  return career;
}

// The key must exist, since the optional from TypeOf is dereferenced unchecked; the test asserts
// HasKey first. The result carries the stored type, so comparing it with the career catches a
// changed type as well as a changed value.
Value ValueIn(const PrefStore& store, const std::string& key) {
  switch (*store.TypeOf(key)) {
    case PrefType::kInt:
      return store.GetInt(key);
    case PrefType::kFloat:
      return store.GetFloat(key);
    case PrefType::kString:
      return store.GetString(key);
  }
  return {};
}

// The caller reads the file's raw bytes right after this returns, so the store has to be destroyed
// here and its sets saved by then.
void WriteCareer(const std::string& path, const Career& career) {
  PrefStore store(path);
  ASSERT_EQ(store.Persistence(), PrefPersistence::kWritable);
  for (const auto& [key, value] : career) {
    if (const int32_t* i = std::get_if<int32_t>(&value)) store.SetInt(key, *i);
    if (const float* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
    if (const std::string* s = std::get_if<std::string>(&value)) store.SetString(key, *s);
  }
}

bool IntegrityOk(const std::string& path) {
  // SQLite opens a copy, so the check leaves the damaged file itself alone. Only the main file is
  // copied, without its -wal or -journal.
  const std::string copy = path + ".check";
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // A sound database answers with the single row "ok"; otherwise the first row describes a
    // problem. A file that cannot be opened or queried leaves ok false.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
  }
  // Needed even when the open failed, because SQLite usually hands back a handle in that case too.
  sqlite3_close(db);
  fs::remove(copy);
  return ok;
}

// One way to damage a store. `damage` changes the career's file at `path` (it may also
// leave companions beside it); `intact`, when set, names the keys that must survive,
// otherwise they are the keys whose bytes lie on pages the damage left unchanged.
struct DamageCase {
  std::string name;
  std::function<void(const std::string& path)> damage;
  std::function<std::set<std::string>(const Career&)> intact;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

std::set<std::string> AllBut(const Career& career, std::set<std::string> lost) {
  std::set<std::string> keys;
  for (const auto& entry : career)
    if (!lost.count(entry.first)) keys.insert(entry.first);
  return keys;
}

void FlipBytes(const std::string& path, unsigned seed, int flips) {
  std::string bytes = ReadBytes(path);
  std::mt19937 random(seed);
  for (int i = 0; i < flips; ++i) {
    size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(random);
    // The mask is never 0, so one flip is sure to change the byte. The fixed seed makes a failing
    // case repeatable.
    bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
  }
  WriteBytes(path, bytes);
}

void Truncate(const std::string& path, double fraction, long minus) {
  std::string bytes = ReadBytes(path);
  // A negative `minus` adds bytes: fraction 0 with -60 keeps the first 60 bytes. Fraction 0.5 with
  // 77 ends inside a page, as half of a 40960-byte file would be cut at 20403.
  size_t size = static_cast<size_t>(static_cast<double>(bytes.size()) * fraction) - minus;
  WriteBytes(path, bytes.substr(0, size));
}

void RunSql(const std::string& path, const char* sql) {
  MakeDatabase(path, sql);
}

// Replaces the text of one key in the file with that of another of the same length.
void RenameKeyInPlace(const std::string& path, const std::string& from, const std::string& to) {
  std::string bytes = ReadBytes(path);
  size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  // Equal lengths matter: the row keeps its size and no later byte moves, so the only damage is a
  // key that is now stored twice.
  bytes.replace(at, to.size(), to);
  WriteBytes(path, bytes);
}

// Leaves a hot rollback journal: a writer that spilled changed pages into the file dies
// before it commits.
void LeaveHotJournal(const std::string& path) {
  // Takes the file out of WAL mode, as a rollback journal is used only outside it.
  RunSql(path, "PRAGMA journal_mode=DELETE;");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(1);
    // The update makes about 277,000 bytes of values (308 rows of 900 characters), far more than a
    // one-page cache holds. SQLite therefore has to write changed pages into the file before any
    // commit, after saving the old ones in the journal.
    sqlite3_exec(db,
                 "PRAGMA cache_size=1; BEGIN;"
                 "UPDATE prefs SET type = 2, value = printf('%.900c', 'x');",
                 nullptr, nullptr, nullptr);
    _exit(0);  // no commit, no rollback, no close
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(path + "-journal")) << "the writer left no journal";
}

std::vector<DamageCase> DamageCases() {
  std::vector<DamageCase> cases;
  // The seed is captured by value because the lambda runs long after this loop has ended.
  for (unsigned seed = 1; seed <= 24; ++seed)
    cases.push_back({"FlippedByte" + std::to_string(seed),
                     [seed](const std::string& p) { FlipBytes(p, seed, 1); }, nullptr});
  for (unsigned seed = 1; seed <= 6; ++seed)
    cases.push_back({"EightFlippedBytes" + std::to_string(seed),
                     [seed](const std::string& p) { FlipBytes(p, 100 + seed, 8); }, nullptr});
  cases.push_back({"FlippedPageSize",
                   [](const std::string& p) {
                     std::string b = ReadBytes(p);
                     // Bytes 16 and 17 of the header hold the page size, high byte first. 0x10
                     // becomes 0x20, so the header claims 8192 instead of 4096: still a legal
                     // size, but wrong for every page that follows.
                     b[16] = static_cast<char>(b[16] ^ 0x30);
                     WriteBytes(p, b);
                   },
                   nullptr});
  cases.push_back({"MagicOverwritten",
                   [](const std::string& p) {
                     std::string b = ReadBytes(p);
                     b.replace(0, 16, Garbage(16, 3));
                     WriteBytes(p, b);
                   },
                   nullptr});
  cases.push_back(
      {"TruncatedToAThird", [](const std::string& p) { Truncate(p, 1.0 / 3, 0); }, nullptr});
  cases.push_back(
      {"TruncatedToHalfMidPage", [](const std::string& p) { Truncate(p, 0.5, 77); }, nullptr});
  cases.push_back({"LastPageCut", [](const std::string& p) { Truncate(p, 1.0, 100); }, nullptr});
  cases.push_back(
      {"TruncatedToTheHeader", [](const std::string& p) { Truncate(p, 0, -60); }, nullptr});
  cases.push_back({"TypeMismatchRow",
                   [](const std::string& p) {
                     RunSql(p,
                            "INSERT INTO prefs VALUES('bad/string', 2, 5);"
                            "INSERT INTO prefs VALUES('bad/int', 0, 'five');");
                   },
                   [](const Career& c) { return AllBut(c, {}); }});
  cases.push_back({"IntegerBeyond32Bits",
                   [](const std::string& p) {
                     // The value is 2 to the power of 40: a valid SQLite integer that does not fit
                     // an int32_t.
                     RunSql(p, "INSERT INTO prefs VALUES('bad/wide', 0, 1099511627776);");
                   },
                   [](const Career& c) { return AllBut(c, {}); }});
  cases.push_back({"BlobValue",
                   [](const std::string& p) {
                     // One blob arrives under a new key and one replaces the value of a career
                     // key, so key001. is the only career key allowed to be missing.
                     RunSql(p,
                            "INSERT INTO prefs VALUES('bad/blob', 2, x'00ff10');"
                            "UPDATE prefs SET value = x'0102' WHERE key = 'key001.';");
                   },
                   [](const Career& c) { return AllBut(c, {"key001."}); }});
  cases.push_back(
      {"UnknownTypeCode",
       [](const std::string& p) { RunSql(p, "INSERT INTO prefs VALUES('bad/type', 9, 2);"); },
       [](const Career& c) { return AllBut(c, {}); }});
  // Integrity check: "row ... not in PRIMARY KEY order"; the quick check passes it.
  cases.push_back({"DuplicatedKeyAfter",
                   [](const std::string& p) { RenameKeyInPlace(p, "key005.", "key004."); },
                   [](const Career& c) { return AllBut(c, {"key005."}); }});
  // Here the altered row comes before the real key043. and not after it. It holds "value of 41"
  // while the real one holds 43.25, so keeping whichever row comes first would fail the value
  // check.
  cases.push_back({"DuplicatedKeyBefore",
                   [](const std::string& p) { RenameKeyInPlace(p, "key041.", "key043."); },
                   [](const Career& c) { return AllBut(c, {"key041."}); }});
  cases.push_back({"HotJournal", LeaveHotJournal, [](const Career& c) { return AllBut(c, {}); }});
  cases.push_back({"ExtraColumn",
                   [](const std::string& p) { RunSql(p, "ALTER TABLE prefs ADD COLUMN note;"); },
                   [](const Career& c) { return AllBut(c, {}); }});
  cases.push_back({"OtherProgramsDatabase",
                   [](const std::string& p) {
                     // RunSql works on the file that is already there, so without the removal the
                     // career's own table would remain beside the new one.
                     fs::remove(p);
                     RunSql(p,
                            "CREATE TABLE scores(name TEXT, points INT);"
                            "INSERT INTO scores VALUES('a', 1);");
                   },
                   [](const Career&) { return std::set<std::string>{}; }});
  cases.push_back({"WrongColumns",
                   [](const std::string& p) {
                     fs::remove(p);
                     RunSql(p, "CREATE TABLE prefs(name TEXT, v); INSERT INTO prefs VALUES(1, 2);");
                   },
                   [](const Career&) { return std::set<std::string>{}; }});
  cases.push_back({"SqliteHeaderThenGarbage",
                   [](const std::string& p) {
                     // The explicit length of 16 keeps the zero byte that ends SQLite's magic
                     // string. With 4080 bytes of garbage the file is exactly one page.
                     WriteBytes(p, std::string("SQLite format 3\0", 16) + Garbage(4080, 3));
                   },
                   [](const Career&) { return std::set<std::string>{}; }});
  cases.push_back({"Garbage", [](const std::string& p) { WriteBytes(p, Garbage(16384, 1)); },
                   [](const Career&) { return std::set<std::string>{}; }});
  cases.push_back({"GarbageWithWal",
                   [](const std::string& p) {
                     WriteBytes(p, std::string("SQLite format 3\0", 16) + Garbage(8176, 2));
                     // The WAL is as meaningless as the file, yet it has to be set aside with it,
                     // unchanged.
                     WriteBytes(p + "-wal", Garbage(3000, 9));
                   },
                   [](const Career&) { return std::set<std::string>{}; }});
  return cases;
}

class DamagedStoreTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override {
    log::SetStderrEnabled(std::getenv("PREFS_TEST_LOG") != nullptr);
    dir_ = prefs_test::MakeTempDir("pref_repair_test");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/prefs.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::vector<std::string> AsideFiles() const { return prefs_test::AsideFiles(dir_); }

  // The keys whose bytes (the cell holding the key) sit on pages that `damaged` leaves as
  // in `original`; the long strings also need their overflow pages, so they count as intact
  // only when nothing changed at all.
  std::set<std::string> KeysOnUnchangedPages(const Career& career, const std::string& original,
                                             const std::string& damaged) const {
    std::set<size_t> changed;
    for (size_t page = 0; page * kPageSize < original.size(); ++page) {
      const size_t at = page * kPageSize;
      // Capping the offset at the damaged size is required, since compare throws for a position
      // past the end. A page that was cut off or shortened then compares as different, which is
      // what truncation needs.
      if (original.compare(at, kPageSize, damaged, std::min(at, damaged.size()), kPageSize) != 0)
        changed.insert(page);
    }
    std::set<std::string> intact;
    for (const auto& [key, value] : career) {
      // The offset gives the page: a key found at 9000 lies on page 9000 / 4096 = 2, and is
      // expected to survive if that page is unchanged.
      size_t at = original.find(key);
      EXPECT_NE(at, std::string::npos) << key;
      const std::string* s = std::get_if<std::string>(&value);
      if (s && s->size() > 1000 && !changed.empty()) continue;
      if (!changed.count(at / kPageSize)) intact.insert(key);
    }
    return intact;
  }

  std::string dir_;
  std::string path_;
};

TEST_P(DamagedStoreTest, KeepsEveryIntactKeyAndTheDamagedFileAsItWas) {
  const Career career = MakeCareer();
  WriteCareer(path_, career);
  const std::string original = ReadBytes(path_);
  ASSERT_EQ(original.compare(16, 2, std::string("\x10\x00", 2)), 0) << "pages of 4096 bytes";

  GetParam().damage(path_);
  const std::string damaged = ReadBytes(path_);
  const bool wal = fs::exists(path_ + "-wal");
  const std::string damaged_wal = wal ? ReadBytes(path_ + "-wal") : "";
  // SQLite rolls a hot journal back: that file is sound, not damaged.
  const bool integrity_ok = fs::exists(path_ + "-journal") || IntegrityOk(path_);
  const std::set<std::string> intact = GetParam().intact
                                           ? GetParam().intact(career)
                                           : KeysOnUnchangedPages(career, original, damaged);

  log::ClearCapture();
  {
    PrefStore store(path_);
    ASSERT_EQ(store.Persistence(), PrefPersistence::kWritable);
    size_t kept = 0;
    for (const std::string& key : intact) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(store.HasKey(key));
      // The assertion above ends the test if the key is missing, so ValueIn is called only for
      // keys that exist.
      EXPECT_EQ(ValueIn(store, key), career.at(key));
      ++kept;
    }
    EXPECT_EQ(kept, intact.size());
    store.SetString("after/repair", "saved");
    // Every kept key takes a write that a reload sees (a key stored twice once did not).
    for (const std::string& key : intact) store.SetString(key, "rewritten " + key);
  }

  std::vector<std::string> aside = AsideFiles();
  std::vector<std::string> errors = ErrorLines();
  ASSERT_LE(aside.size(), 1u);
  // The rule goes one way. Failed integrity demands a set-aside copy, but a sound file may have
  // one or not, for example when a single row has a bad type. Either way the log must agree: one
  // error line with a copy, none without.
  if (!integrity_ok) {
    ASSERT_EQ(aside.size(), 1u) << "a damaged file must be kept aside";
  }
  if (!aside.empty()) {
    EXPECT_TRUE(ReadBytes(aside[0]) == damaged) << "the set-aside copy was changed";
    if (wal) {
      EXPECT_TRUE(ReadBytes(aside[0] + "-wal") == damaged_wal);
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(aside[0]), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("kept"), std::string::npos) << errors[0];
  } else {
    // The message is evaluated only when the check fails, so errors[0] is never read from an empty
    // vector.
    EXPECT_TRUE(errors.empty()) << errors[0];
  }

  // The repaired store opens cleanly, keeps what it kept, and takes writes.
  log::ClearCapture();
  PrefStore reopened(path_);
  EXPECT_EQ(reopened.Persistence(), PrefPersistence::kWritable);
  EXPECT_EQ(reopened.GetString("after/repair"), "saved");
  // Each key was overwritten with a string, including those that held numbers, so this also shows
  // that a change of type is saved.
  for (const std::string& key : intact) EXPECT_EQ(reopened.GetString(key), "rewritten " + key);
  EXPECT_TRUE(ErrorLines().empty()) << ErrorLines()[0];
  // The count must not grow: a second open that set the file aside again would mean the first
  // repair left damage behind.
  EXPECT_EQ(AsideFiles().size(), aside.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreTest, ::testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace engine
