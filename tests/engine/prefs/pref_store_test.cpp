/*
 * Checks the preference store through its public calls and, for durability, through separate
 * SQLite connections that see only committed rows. The parameterised tests run one contract
 * against a memory-only and a file-backed store; the file tests then cover restart, flush,
 * background writing, grouped commits, lock contention, a killed writer and unusable files. Each
 * file test gets its own temporary directory and a cleared log capture, so counts of error lines
 * and moved files belong to that test alone. The last tests cover the default path taken from the
 * environment and how an engine finds its store.
 */
#include "engine/prefs/pref_store.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

using prefs_test::ErrorLines;
using prefs_test::Garbage;
using prefs_test::MakeDatabase;
using prefs_test::ReadBytes;
using prefs_test::WriteBytes;

// Reads an int row straight from the file through a separate read-only connection, which
// sees only what has been committed.
std::optional<int64_t> CommittedInt(const std::string& path, const std::string& key) {
  // An empty result covers a failed open, a missing table, an absent key and a row of another type
  // alike. The cleanup runs on every path: finalizing or closing a null handle does nothing in
  // SQLite, and a failed open can still leave a handle that has to be closed.
  sqlite3* db = nullptr;
  std::optional<int64_t> result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1 AND type = 0", -1, &stmt,
                           nullptr) == SQLITE_OK) {
      // Length -1 makes SQLite stop at the first NUL, so this helper cannot look up keys that
      // contain one.
      sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) result = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return result;
}

// Gives each test an empty directory and a database path inside it. The file itself does not exist
// until a test opens a store or writes bytes there.
class PrefStoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Quiet unless PREFS_TEST_LOG is set, which helps when debugging a failure.
    log::SetStderrEnabled(std::getenv("PREFS_TEST_LOG") != nullptr);
    // The capture is shared by the process; lines left by an earlier test would break the exact
    // error counts below.
    log::ClearCapture();
    dir_ = prefs_test::MakeTempDir("pref_store_test");
    // A fatal failure here makes gtest skip the test body, so no test runs with a path built on an
    // empty directory name.
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/prefs.db";
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Files in the directory that a store moved aside (without the -wal/-shm companions).
  std::vector<std::string> AsideFiles() const { return prefs_test::AsideFiles(dir_); }

  std::string dir_;
  std::string path_;
};

// ---- Reading and writing: the same contract for memory-only and file-backed stores. ----

enum class Backing { kMemory, kFile };

// Runs each TEST_P body once per backing. Tests must go through store_ and may not assume that a
// file exists.
class PrefStoreApiTest : public PrefStoreFileTest, public ::testing::WithParamInterface<Backing> {
 protected:
  void SetUp() override {
    // The base step comes first because it fills in path_, which the file-backed store needs.
    PrefStoreFileTest::SetUp();
    store_ = GetParam() == Backing::kMemory ? std::make_unique<PrefStore>()
                                            : std::make_unique<PrefStore>(path_);
    // Without this check a file store that fell back to memory would pass the whole suite without
    // touching the disk.
    ASSERT_EQ(store_->IsPersistent(), GetParam() == Backing::kFile);
  }
  void TearDown() override {
    // Destroying a file-backed store saves its pending changes, so it has to go before the
    // directory is removed.
    store_.reset();
    PrefStoreFileTest::TearDown();
  }
  std::unique_ptr<PrefStore> store_;
};

INSTANTIATE_TEST_SUITE_P(Backings, PrefStoreApiTest,
                         ::testing::Values(Backing::kMemory, Backing::kFile), [](const auto& info) {
                           return info.param == Backing::kMemory ? "Memory" : "File";
                         });

// The one present key makes the lookups miss in a store that is not empty.
TEST_P(PrefStoreApiTest, AbsentKeyReadsDefaults) {
  store_->SetInt("present", 5);
  EXPECT_FALSE(store_->HasKey("absent"));
  EXPECT_EQ(store_->TypeOf("absent"), std::nullopt);
  EXPECT_EQ(store_->GetInt("absent"), 0);
  EXPECT_EQ(store_->GetFloat("absent"), 0.0f);
  EXPECT_EQ(store_->GetString("absent"), "");
}

TEST_P(PrefStoreApiTest, KeysAreCaseSensitive) {
  store_->SetInt("Volume", 1);
  store_->SetInt("volume", 2);
  EXPECT_EQ(store_->GetInt("Volume"), 1);
  EXPECT_EQ(store_->GetInt("volume"), 2);
  EXPECT_FALSE(store_->HasKey("VOLUME"));
  EXPECT_EQ(store_->Entries().size(), 2u);
}

// The type picks the one field that gets stored. The other two hold what the getters of the other
// types must then return, so a row serves as both input and expected result: the float row stores
// 2.5 and expects 0 and "" from the other getters.
struct TypedValue {
  PrefType type;
  int32_t i;
  float f;
  const char* s;
};

void SetTyped(PrefStore& store, const std::string& key, const TypedValue& v) {
  switch (v.type) {
    case PrefType::kInt: store.SetInt(key, v.i); break;
    case PrefType::kFloat: store.SetFloat(key, v.f); break;
    case PrefType::kString: store.SetString(key, v.s); break;
  }
}

// Values that differ from the defaults, so a default read cannot pass for the real one.
const TypedValue kTypedValues[] = {
    {PrefType::kInt, 7, 0.0f, ""},
    {PrefType::kFloat, 0, 2.5f, ""},
    {PrefType::kString, 0, 0.0f, "abc"},
};

// The key is reused between passes, so from the second pass on the previous type's value must also
// have gone: after the float pass GetInt has to give 0, not the earlier 7.
TEST_P(PrefStoreApiTest, ReadingAsAnotherTypeLooksAbsent) {
  for (const TypedValue& v : kTypedValues) {
    SCOPED_TRACE(static_cast<int>(v.type));
    SetTyped(*store_, "k", v);
    EXPECT_TRUE(store_->HasKey("k"));
    EXPECT_EQ(store_->TypeOf("k"), v.type);
    EXPECT_EQ(store_->GetInt("k"), v.i);
    EXPECT_EQ(store_->GetFloat("k"), v.f);
    EXPECT_EQ(store_->GetString("k"), v.s);
  }
}

// Covers the six ordered pairs of different types. The entry count of 1 shows that the new value
// took the old one's place rather than being kept beside it under the same key.
TEST_P(PrefStoreApiTest, SettingAnotherTypeReplacesValueAndType) {
  for (const TypedValue& from : kTypedValues) {
    for (const TypedValue& to : kTypedValues) {
      if (from.type == to.type) continue;
      SCOPED_TRACE(testing::Message()
                   << static_cast<int>(from.type) << " -> " << static_cast<int>(to.type));
      SetTyped(*store_, "k", from);
      SetTyped(*store_, "k", to);
      EXPECT_EQ(store_->TypeOf("k"), to.type);
      EXPECT_EQ(store_->GetInt("k"), to.i);
      EXPECT_EQ(store_->GetFloat("k"), to.f);
      EXPECT_EQ(store_->GetString("k"), to.s);
      EXPECT_EQ(store_->Entries().size(), 1u);
    }
  }
}

TEST_P(PrefStoreApiTest, EverySetIsVisibleToTheNextGet) {
  for (int32_t i = 0; i < 200; ++i) {
    // The modulo gives seven keys that are overwritten again and again: i = 0, 7 and 14 all write
    // "key0". The "s" suffix keeps the string entries from replacing the int ones.
    std::string key = "key" + std::to_string(i % 7);
    store_->SetInt(key, i);
    ASSERT_EQ(store_->GetInt(key), i);
    store_->SetString(key + "s", std::to_string(i));
    ASSERT_EQ(store_->GetString(key + "s"), std::to_string(i));
  }
  // Setting back an earlier value after a different one must still take effect.
  store_->SetFloat("f", 1.0f);
  store_->SetFloat("f", 2.0f);
  store_->SetFloat("f", 1.0f);
  EXPECT_EQ(store_->GetFloat("f"), 1.0f);
}

// Keys go in out of order and must come back in byte order, where capitals precede small letters:
// "B" (0x42) comes before "a" (0x61).
TEST_P(PrefStoreApiTest, EntriesAreSortedByKeyWithTheirValues) {
  store_->SetString("c", "third");
  store_->SetFloat("b", -1.5f);
  store_->SetInt("a", 42);
  store_->SetInt("B", 9);
  std::vector<PrefEntry> entries = store_->Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, "B");
  EXPECT_EQ(entries[1].key, "a");
  EXPECT_EQ(entries[1].type, PrefType::kInt);
  EXPECT_EQ(entries[1].i, 42);
  EXPECT_EQ(entries[2].key, "b");
  EXPECT_EQ(entries[2].type, PrefType::kFloat);
  EXPECT_EQ(entries[2].f, -1.5f);
  EXPECT_EQ(entries[3].key, "c");
  EXPECT_EQ(entries[3].type, PrefType::kString);
  EXPECT_EQ(entries[3].s, "third");
}

// ---- Persistence. ----

TEST_F(PrefStoreFileTest, ValuesSurviveRestart) {
  const std::string long_text(100000, 'x');
  // The explicit length is needed because building from the bare literal would stop at the NUL and
  // give just "a".
  const std::string with_nul("a\0b", 3);
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  {
    PrefStore store(path_);
    store.SetInt("int/zero", 0);
    store.SetInt("int/min", std::numeric_limits<int32_t>::min());
    store.SetInt("int/max", std::numeric_limits<int32_t>::max());
    store.SetFloat("float/fraction", 0.1f);
    store.SetFloat("float/big", -3.4e38f);
    // The smallest positive float; any rounding towards zero on the way to disk or back would turn
    // it into 0.
    store.SetFloat("float/tiny", std::numeric_limits<float>::denorm_min());
    store.SetFloat("float/inf", kInf);
    store.SetFloat("float/-inf", -kInf);
    // SQLite stores a NaN bound as a double as NULL, so this value needs care from the store to
    // come back as a float.
    store.SetFloat("float/nan", kNaN);
    store.SetString("str/empty", "");
    store.SetString("str/sql", "it's'); DROP TABLE prefs; --");
    store.SetString("str/utf8", "Mühle ✓ 日本");
    store.SetString("str/nul", with_nul);
    store.SetString("str/long", long_text);
    // The empty string is a valid key, distinct from all others.
    store.SetInt("", -5);
    store.SetString(with_nul, "key with a NUL byte");
    // No Flush: destruction alone must save everything.
  }
  PrefStore store(path_);
  ASSERT_TRUE(store.IsPersistent());
  // Three ints, six floats, five strings and the two odd keys make 16. A key cut at its NUL would
  // still count here, which is why it is also read back by its full name below.
  EXPECT_EQ(store.Entries().size(), 16u);
  // Zero is also what an absent key reads as, so the type is what proves the entry exists. The
  // same goes for the empty string further down.
  EXPECT_EQ(store.TypeOf("int/zero"), PrefType::kInt);
  EXPECT_EQ(store.GetInt("int/min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(store.GetInt("int/max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(store.GetFloat("float/fraction"), 0.1f);
  EXPECT_EQ(store.GetFloat("float/big"), -3.4e38f);
  EXPECT_EQ(store.GetFloat("float/tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(store.GetFloat("float/inf"), kInf);
  EXPECT_EQ(store.GetFloat("float/-inf"), -kInf);
  EXPECT_EQ(store.TypeOf("float/nan"), PrefType::kFloat);
  // NaN compares unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(store.GetFloat("float/nan")));
  EXPECT_EQ(store.TypeOf("str/empty"), PrefType::kString);
  EXPECT_EQ(store.GetString("str/sql"), "it's'); DROP TABLE prefs; --");
  EXPECT_EQ(store.GetString("str/utf8"), "Mühle ✓ 日本");
  EXPECT_EQ(store.GetString("str/nul"), with_nul);
  EXPECT_EQ(store.GetString("str/long"), long_text);
  EXPECT_EQ(store.GetInt(""), -5);
  EXPECT_EQ(store.GetString(with_nul), "key with a NUL byte");
  EXPECT_TRUE(ErrorLines().empty());
}

// The flush puts rows of the old types on disk first. The later sets must then change both value
// and type of existing rows, a different path from changing a type that was never written.
TEST_F(PrefStoreFileTest, TypeChangeAfterAFlushSurvivesRestart) {
  {
    PrefStore store(path_);
    store.SetInt("k", 5);
    store.SetFloat("f", 1.0f);
    ASSERT_TRUE(store.Flush());
    store.SetString("k", "five");
    store.SetInt("f", 3);
  }
  PrefStore store(path_);
  EXPECT_EQ(store.TypeOf("k"), PrefType::kString);
  EXPECT_EQ(store.GetString("k"), "five");
  EXPECT_EQ(store.GetInt("k"), 0);
  EXPECT_EQ(store.TypeOf("f"), PrefType::kInt);
  EXPECT_EQ(store.GetInt("f"), 3);
}

TEST_F(PrefStoreFileTest, FlushReturnsOnlyOnceTheDataIsCommitted) {
  PrefStore store(path_);
  // Several rounds show that later flushes wait for their own commit too. Reading through another
  // connection straight after Flush leaves no time for a background write to hide an early return.
  for (int32_t round = 1; round <= 3; ++round) {
    store.SetInt("laps", round);
    store.SetInt("other", -round);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(CommittedInt(path_, "laps"), round);
    EXPECT_EQ(CommittedInt(path_, "other"), -round);
  }
  EXPECT_TRUE(store.Flush());  // nothing left to write is still success
}

// Nothing here closes the group or calls Flush, and the file is read at once, so losing focus must
// itself commit before SetFocus returns.
TEST_F(PrefStoreFileTest, TheEnginesFocusLossCommitsAtOnce) {
  PrefStore store(path_);
  Engine engine;
  engine.AddSystem(&store);
  PrefStore::Of(engine).SetInt("total_money", 1500);
  engine.SetFocus(false);
  EXPECT_EQ(CommittedInt(path_, "total_money"), 1500);
  engine.RemoveSystem(&store);
}

TEST_F(PrefStoreFileTest, WriteBehindReachesDiskWithinASecondWithoutFlush) {
  PrefStore store(path_);
  store.SetInt("first", 11);
  // This store is not attached to an engine, so the test marks the end of the group of sets
  // itself.
  store.CloseGroup();
  // The margin of 500 ms over the promised second allows for a slow machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(CommittedInt(path_, "first"), 11);
  // A later change needs its own write, not just the first one after opening.
  store.SetInt("first", 12);
  store.SetInt("second", 21);
  store.CloseGroup();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(CommittedInt(path_, "first"), 12);
  EXPECT_EQ(CommittedInt(path_, "second"), 21);
}

TEST_F(PrefStoreFileTest, FailedWritesKeepChangesQueuedNewestFirst) {
  PrefStore store(path_);
  store.SetInt("k", 1);
  ASSERT_TRUE(store.Flush());

  // Another connection holding the write lock past the busy timeout makes commits fail.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once without changing any row, so the store's own
  // commits are blocked while the file's contents stay as they were.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store.SetInt("k", 2);
  store.SetInt("j", 5);
  store.CloseGroup();
  // By now the writer thread has taken k=2 and waits on the lock; this newer value must
  // survive that batch's failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  store.SetInt("k", 3);
  EXPECT_FALSE(store.Flush());
  // A failed flush must not disturb reads: the newest value still comes from memory.
  EXPECT_EQ(store.GetInt("k"), 3);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // With the lock released, the same queued changes go through without being set again. The key k
  // must end as 3, so the failed batch's 2 may not overwrite it, and j was only ever in that
  // batch, so its 5 shows the batch was put back.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(CommittedInt(path_, "k"), 3);
  EXPECT_EQ(CommittedInt(path_, "j"), 5);
  EXPECT_EQ(ErrorLines().size(), 1u);  // one line for the whole failure streak
}

// Reads the given int keys in one read transaction of a separate connection.
std::vector<std::optional<int64_t>> CommittedInts(const std::string& path,
                                                  const std::vector<std::string>& keys) {
  // One slot per key, in the order given; a slot stays empty when its row is missing or the file
  // cannot be read.
  std::vector<std::optional<int64_t>> values(keys.size());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // The snapshot is taken by the first SELECT and held until COMMIT. Without the transaction
    // each SELECT could see a different commit, and the keys would look torn although every commit
    // was whole.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < keys.size(); ++i) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) ==
          SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, keys[i].c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) values[i] = sqlite3_column_int64(stmt, 0);
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  return values;
}

// Each round sets eight keys to the same number while a second thread keeps reading them as one
// snapshot. A commit that held part of a burst would show up as unequal values; before the first
// burst all are absent, which counts as equal.
TEST_F(PrefStoreFileTest, AFramesSetsNeverCommitByHalves) {
  PrefStore store(path_);
  std::vector<std::string> keys;
  for (int i = 0; i < 8; ++i) keys.push_back("group/" + std::to_string(i));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load()) {
      std::vector<std::optional<int64_t>> seen = CommittedInts(path_, keys);
      for (const auto& v : seen)
        if (v != seen.front()) ++torn;
    }
  });
  for (int32_t round = 1; round <= 12; ++round) {
    // A lone change starts the writer's clock; the burst then straddles its due time.
    store.SetInt("trigger", round);
    store.CloseGroup();
    // The burst takes about 8 x 4 = 32 ms, so it runs from roughly 235 to 267 ms after the
    // trigger.
    std::this_thread::sleep_for(std::chrono::milliseconds(235));
    for (const std::string& key : keys) {
      store.SetInt(key, round);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    store.CloseGroup();
  }
  ASSERT_TRUE(store.Flush());
  // The reader loops until this flag is set, and the join makes sure it has finished counting
  // before torn is checked.
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  for (const auto& v : CommittedInts(path_, keys)) EXPECT_EQ(v, 12);
}

// A PrefGroup holds its sets back for as long as the object lives. Neither the CloseGroup call
// that ends a frame nor the end of a nested group may release them; only the end of the outermost
// one does.
TEST_F(PrefStoreFileTest, AnExplicitGroupCommitsWholeAcrossFramesAndFlushes) {
  PrefStore store(path_);
  store.SetInt("before", 1);
  store.CloseGroup();
  {
    PrefGroup purchase(store);
    store.SetInt("money", 500);
    store.CloseGroup();
    {
      PrefGroup nested(store);
      store.SetString("owned", "true");
    }
    // Still inside the outer group: a flush saves only what came before it.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(CommittedInt(path_, "before"), 1);
    // The flush above succeeds even though this key is held back, so a true result says nothing
    // about sets in a group that is still open.
    EXPECT_EQ(CommittedInt(path_, "money"), std::nullopt);
  }
  store.CloseGroup();
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(CommittedInt(path_, "money"), 500);
}

TEST_F(PrefStoreFileTest, CreatesMissingParentDirectories) {
  const std::string nested = dir_ + "/a/b/c/prefs.db";
  {
    PrefStore store(nested);
    ASSERT_TRUE(store.IsPersistent());
    store.SetInt("k", 3);
  }
  PrefStore store(nested);
  EXPECT_EQ(store.GetInt("k"), 3);
  EXPECT_TRUE(ErrorLines().empty());
}

// Reads one int32 from `fd`, waiting at most `timeout_ms`; false on EOF, error or timeout.
bool ReadReport(int fd, int32_t* value, int timeout_ms) {
  // A read from a pipe may return fewer bytes than asked for, so the loop gathers until all four
  // have arrived. The timeout applies to each wait, and 0 takes only what is already there. On
  // false the value may be partly overwritten and must not be used.
  char* out = reinterpret_cast<char*>(value);
  size_t got = 0;
  while (got < sizeof(*value)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    ssize_t n = read(fd, out + got, sizeof(*value) - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

TEST_F(PrefStoreFileTest, SigkillWhileWritingKeepsEveryFlushedValue) {
  // Several rounds on the same file, so later rounds also recover a WAL left by a kill.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The store is opened after the fork, inside the child, since a fork copies only the calling
    // thread and SQLite connections must not be carried across it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      PrefStore store(path_);
      // The child leaves through _exit or the kill, never by returning, so it does not run the
      // rest of the test program.
      if (!store.IsPersistent()) _exit(1);
      // Carrying on from the stored counter keeps it rising across rounds, so the lower bound
      // checked by the parent holds on a reused file.
      int32_t value = store.GetInt("counter");
      for (;;) {
        ++value;
        store.SetInt("counter", value);
        // Bulk beside the counter makes each transaction span several pages.
        store.SetString("payload/" + std::to_string(value % 32),
                        std::string(700, 'a' + value % 26));
        // Only values whose flush succeeded are reported, which makes each report a promise the
        // file must keep after the kill.
        if (value % 8 == 0 && store.Flush()) {
          if (write(fds[1], &value, sizeof(value)) != sizeof(value)) _exit(2);
        }
      }
    }
    // With the parent's copy of the write end closed, a child that dies early shows up as end of
    // file instead of a ten-second wait.
    close(fds[1]);
    int32_t last_flushed = -1;
    int32_t report = 0;
    // The rounds wait for 25, 65, 105 and 145 reports, so the kills land after different amounts
    // of writing.
    const int reports_before_kill = 25 + round * 40;
    int reports = 0;
    while (reports < reports_before_kill && ReadReport(fds[0], &report, 10000)) {
      last_flushed = report;
      ++reports;
    }
    kill(pid, SIGKILL);
    int status = 0;
    // The child must be gone before the file is reopened, or its locks and its writes could still
    // be in play. Reaping it ahead of the assertions also means that a failed one leaves no
    // process behind.
    waitpid(pid, &status, 0);
    // Reports written before the kill are still in the pipe.
    while (ReadReport(fds[0], &report, 0)) last_flushed = report;
    close(fds[0]);
    ASSERT_EQ(reports, reports_before_kill) << "the writer child stopped reporting";
    // Catches a child that ended by itself with exit code 1 or 2 before the signal reached it.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    log::ClearCapture();
    {
      PrefStore store(path_);
      EXPECT_TRUE(store.IsPersistent());
      // Not an equality: sets made after the last reported flush may or may not have been
      // committed when the kill came.
      EXPECT_GE(store.GetInt("counter"), last_flushed);
    }
    // The message part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
    EXPECT_TRUE(AsideFiles().empty());
  }
}

// ---- Bad files (the damaged-store table is in pref_repair_test.cpp). ----

TEST_F(PrefStoreFileTest, RepeatedCorruptionKeepsEveryMovedFile) {
  // Both moves usually happen within the same second, so their names must still differ.
  const std::string first = Garbage(2048, 4);
  const std::string second = Garbage(2048, 5);
  WriteBytes(path_, first);
  { PrefStore store(path_); }
  WriteBytes(path_, second);
  { PrefStore store(path_); }
  std::vector<std::string> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
  // The names fix only the sort order of the list, which need not follow the order of the moves,
  // so either order is accepted.
  EXPECT_TRUE((contents[0] == first && contents[1] == second) ||
              (contents[0] == second && contents[1] == first));
}

TEST_F(PrefStoreFileTest, UnusableLocationKeepsWorkingInMemory) {
  // A regular file where the parent directory should be: nothing can be created there.
  const std::string blocker = dir_ + "/blocker";
  WriteBytes(blocker, "not a directory");
  const std::string path = blocker + "/prefs.db";
  PrefStore store(path);
  EXPECT_FALSE(store.IsPersistent());
  std::vector<std::string> errors = ErrorLines();
  // Must be fatal, because the next line indexes the first element.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];

  store.SetInt("k", 4);
  store.SetString("s", "kept");
  EXPECT_EQ(store.GetInt("k"), 4);
  EXPECT_EQ(store.GetString("s"), "kept");
  // Without a file nothing can be made durable, so Flush reports failure although reads and sets
  // keep working. The last check shows that it adds no further error line.
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.Entries().size(), 2u);
  EXPECT_EQ(ReadBytes(blocker), "not a directory");  // never mistaken for a bad store
  EXPECT_EQ(ErrorLines().size(), 1u);
}

// ---- Default location. ----

struct DefaultPathCase {
  // For the two variables an empty optional means unset and "" means set but empty; the cases
  // expect both to be passed over. The name becomes part of the gtest name, so it may hold only
  // letters, digits and underscores.
  const char* name;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::string expected;
};

// Environment variables belong to the whole process, so both are saved before a case changes them
// and put back afterwards, including the state of being unset.
class DefaultPrefsPathTest : public ::testing::TestWithParam<DefaultPathCase> {
 protected:
  void SetUp() override {
    Save("XDG_DATA_HOME", &saved_xdg_);
    Save("HOME", &saved_home_);
  }
  void TearDown() override {
    Put("XDG_DATA_HOME", saved_xdg_);
    Put("HOME", saved_home_);
  }
  static void Save(const char* name, std::optional<std::string>* out) {
    const char* value = std::getenv(name);
    // Copied at once, since a later setenv may invalidate the pointer that getenv returned.
    if (value) *out = value;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> saved_xdg_;
  std::optional<std::string> saved_home_;
};

// An absolute XDG_DATA_HOME wins; an empty or relative one is ignored in favour of HOME, and
// without a usable HOME the path falls back to the working directory.
INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultPrefsPathTest,
    ::testing::Values(DefaultPathCase{"XdgWins", "/data/x", "/home/u",
                                      "/data/x/truckrace/prefs.db"},
                      DefaultPathCase{"HomeWithoutXdg", std::nullopt, "/home/u",
                                      "/home/u/.local/share/truckrace/prefs.db"},
                      DefaultPathCase{"EmptyXdgIgnored", "", "/home/u",
                                      "/home/u/.local/share/truckrace/prefs.db"},
                      DefaultPathCase{"RelativeXdgIgnored", "rel/dir", "/home/u",
                                      "/home/u/.local/share/truckrace/prefs.db"},
                      DefaultPathCase{"NeitherSet", std::nullopt, std::nullopt, "./prefs.db"},
                      DefaultPathCase{"EmptyHome", std::nullopt, "", "./prefs.db"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(DefaultPrefsPathTest, FollowsTheEnvironment) {
  Put("XDG_DATA_HOME", GetParam().xdg_data_home);
  Put("HOME", GetParam().home);
  EXPECT_EQ(DefaultPrefsPath(), GetParam().expected);
}

// ---- The engine's store. ----

TEST(EngineStore, AnEngineWithoutAStoreGetsAnInMemoryOneOfItsOwn) {
  Engine a, b;
  PrefStore& own = PrefStore::Of(a);
  EXPECT_FALSE(own.IsPersistent());
  own.SetInt("fallback/int", 3);
  // The first call makes the fallback store and later calls must return the same one, or values
  // set through one call would be lost to the next.
  EXPECT_EQ(&PrefStore::Of(a), &own);
  EXPECT_EQ(PrefStore::Of(a).GetInt("fallback/int"), 3);
  EXPECT_NE(&PrefStore::Of(b), &own);
  EXPECT_FALSE(PrefStore::Of(b).HasKey("fallback/int"));
}

// The store is declared before the engine, so it outlives it. Once removed, the engine falls back
// to a store of its own that shares no values with the removed one.
TEST(EngineStore, TheStoreAddedAsASystemIsTheEngines) {
  PrefStore store;
  Engine engine;
  engine.AddSystem(&store);
  PrefStore::Of(engine).SetString("s", "text");
  EXPECT_EQ(&PrefStore::Of(engine), &store);
  EXPECT_EQ(store.GetString("s"), "text");
  engine.RemoveSystem(&store);
  EXPECT_NE(&PrefStore::Of(engine), &store);
  EXPECT_FALSE(PrefStore::Of(engine).HasKey("s"));
}

}  // namespace
}  // namespace engine
