// The store on hostile file systems: full, read-only, or a path that is not a file at all.
// The full-disk and read-only-mount cases run on a small tmpfs the test mounts itself; where
// the machine does not allow that (no root, no mount rights) they are skipped with a message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using prefs_test::ErrorLines;
using prefs_test::ReadBytes;

// The career tests save a fixed set of keys, let that store close, make the disk or the
// permissions hostile, and open a second store on the same path. The path tests put something that
// is not a regular file there first. Both then check the persistence state the store reports, the
// values it still serves from memory, and the number and wording of its error lines. Those lines
// come from a log capture shared by the process, so it is cleared just before the open under test.
// Listings or bytes taken beforehand show whether anything on disk moved.
constexpr int kCareerKeys = 60;
// Serves as both the group and the user id when RunUnprivileged gives up root.
constexpr uid_t kNobody = 65534;

// Writes 61 keys: career/0 to career/59 with the values 1000 to 1059, and the total. There is no
// Flush, because the store's destruction at the end of this function has to finish the save before
// the caller touches the file. A failed ASSERT leaves only this helper, not the calling test.
void WriteCareer(const std::string& path) {
  PrefStore store(path);
  ASSERT_EQ(store.Persistence(), PrefPersistence::kWritable);
  for (int i = 0; i < kCareerKeys; ++i) store.SetInt("career/" + std::to_string(i), 1000 + i);
  store.SetInt("total_driverxp", 8810);
}

// Empty when every key of WriteCareer reads back, else what is missing.
std::string CareerProblem(const PrefStore& store) {
  if (store.GetInt("total_driverxp") != 8810) return "total_driverxp is lost";
  for (int i = 0; i < kCareerKeys; ++i)
    if (store.GetInt("career/" + std::to_string(i)) != 1000 + i)
      return "career key " + std::to_string(i) + " is lost";
  return "";
}

// Sorted because a directory iterator promises no order, and callers compare two listings with ==.
// It holds names only, so changed contents do not show here.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class PrefDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetStderrEnabled(std::getenv("PREFS_TEST_LOG") != nullptr);
    log::ClearCapture();
    dir_ = prefs_test::MakeTempDir("pref_disk_test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // The unmount comes first: the directory cannot be removed while something is mounted on it.
    // Restoring the owner's rights then lets remove_all delete the contents after the case that
    // made the folder 0555.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  // Mounts a tmpfs of `bytes` on the test's directory; false (with a reason) when not allowed.
  bool MountSmallFilesystem(size_t bytes, std::string* why) {
    std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      *why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
      return false;
    }
    mounted_ = true;
    return true;
  }
  // Changes the flags of the existing mount in place. Unmounting and mounting again would give an
  // empty tmpfs, and the career would be gone.
  bool Remount(unsigned long flags) {
    return mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | flags, nullptr) == 0;
  }

  // Fills the file system until it refuses another byte.
  void FillDisk() {
    int fd = open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(4096, 'f');
    // Whole blocks go quickly until one is refused; the single-byte loop below then uses up any
    // room smaller than a block.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
  }

  std::string dir_;
  bool mounted_ = false;
};

TEST_F(PrefDiskTest, AFullDiskAtLaunchLoadsTheCareerAndSavesOnceSpaceReturns) {
  std::string why;
  if (!MountSmallFilesystem(1 << 20, &why)) GTEST_SKIP() << why;
  const std::string path = dir_ + "/prefs.db";
  WriteCareer(path);
  ASSERT_FALSE(fs::exists(path + "-wal")) << "a clean exit leaves no WAL to reuse";
  // Filled only after the career is safely written, so the second store meets a complete file and
  // no room to grow.
  FillDisk();
  const std::string before = ReadBytes(path);

  log::ClearCapture();
  PrefStore store(path);
  EXPECT_EQ(store.Persistence(), PrefPersistence::kPaused);
  EXPECT_EQ(CareerProblem(store), "");
  std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("saving is paused"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("the disk is full"), std::string::npos) << errors[0];

  store.SetInt("total_driverxp", 9250);
  store.CloseGroup();
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.GetInt("total_driverxp"), 9250);
  EXPECT_EQ(ReadBytes(path), before) << "the file was changed while it could not be saved";
  EXPECT_EQ(ErrorLines().size(), 1u) << "one line for the whole pause";

  fs::remove(dir_ + "/filler");
  // The same store object recovers: this Flush retries the change that failed above, and no
  // relaunch is needed. The second store below then has to find 9250 in the file.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(store.Persistence(), PrefPersistence::kWritable);
  EXPECT_EQ(ErrorLines().size(), 1u);

  PrefStore reopened(path);
  EXPECT_EQ(reopened.GetInt("total_driverxp"), 9250);
  EXPECT_EQ(CareerProblem(reopened), "total_driverxp is lost") << "only that key changed";
}

TEST_F(PrefDiskTest, AReadOnlyMountLoadsTheCareerAndRenamesNothing) {
  std::string why;
  if (!MountSmallFilesystem(1 << 20, &why)) GTEST_SKIP() << why;
  const std::string path = dir_ + "/prefs.db";
  WriteCareer(path);
  // Linux refuses a read-only remount while a file on it is open for writing, so the store in
  // WriteCareer must be closed by now.
  ASSERT_TRUE(Remount(MS_RDONLY)) << std::strerror(errno);
  const std::vector<std::string> files = Listing(dir_);

  log::ClearCapture();
  {
    PrefStore store(path);
    EXPECT_EQ(store.Persistence(), PrefPersistence::kReadOnly);
    EXPECT_EQ(CareerProblem(store), "");
    std::vector<std::string> errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("read-only"), std::string::npos) << errors[0];
    store.SetInt("soundvolume", 3);
    store.CloseGroup();
    EXPECT_EQ(store.GetInt("soundvolume"), 3);
    EXPECT_FALSE(store.Flush());
  }
  EXPECT_EQ(Listing(dir_), files);
  EXPECT_EQ(ErrorLines().size(), 1u);
}

// Runs `body` as an unprivileged user: root writes to any file whatever its mode, so a
// read-only file is only read-only to someone else. Fails the test with the body's message.
void RunUnprivileged(const std::function<std::string()>& body) {
  if (geteuid() != 0) {
    EXPECT_EQ(body(), "");
    return;
  }
  // A test failure recorded in a forked child never reaches the parent's results, so the body
  // reports by returning text, which travels through this pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    // The group goes first, since after setuid the process no longer has the right to change it.
    std::string message = (setgid(kNobody) == 0 && setuid(kNobody) == 0) ? body() : "setuid failed";
    if (!message.empty() && write(fds[1], message.data(), message.size()) < 0) _exit(3);
    // Leaves without running destructors or the fixture's TearDown, which would delete the
    // directory the parent still uses.
    _exit(message.empty() ? 0 : 1);
  }
  // While the parent held its own copy of the write end, the read loop below would never see end
  // of file.
  close(fds[1]);
  std::string message;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;) message.append(buffer, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << message;
}

// The body of the read-only cases: the career loads, one line says so, nothing is renamed
// or changed (SQLite may add its -shm index beside a file it can read).
std::string LoadsReadOnly(const std::string& dir, const std::string& path) {
  log::ClearCapture();
  const std::vector<std::string> files = Listing(dir);
  const std::string bytes = ReadBytes(path);
  {
    // The inner scope closes the store before the checks below, so they also cover what its
    // destructor does to the log and the folder.
    PrefStore store(path);
    if (store.Persistence() != PrefPersistence::kReadOnly) return "the store is not read-only";
    if (std::string problem = CareerProblem(store); !problem.empty()) return problem;
    store.SetInt("total_driverxp", 1);
    store.CloseGroup();
    if (store.GetInt("total_driverxp") != 1) return "a set did not take effect";
  }
  std::vector<std::string> errors = ErrorLines();
  if (errors.size() != 1) return "expected one error line, got " + std::to_string(errors.size());
  if (errors[0].find("read-only") == std::string::npos) return "unclear line: " + errors[0];
  std::vector<std::string> after = Listing(dir);
  for (const std::string& name : files)
    if (std::find(after.begin(), after.end(), name) == after.end()) return name + " was renamed";
  for (const std::string& name : after)
    if (name.find("corrupt") != std::string::npos) return "the store was set aside as " + name;
  if (ReadBytes(path) != bytes) return "the store file was changed";
  return "";
}

TEST_F(PrefDiskTest, AReadOnlyFileLoadsTheCareer) {
  const std::string path = dir_ + "/prefs.db";
  WriteCareer(path);
  // The folder is open to everyone, which leaves the file's own mode as the only obstacle.
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  RunUnprivileged([&] { return LoadsReadOnly(dir_, path); });
}

TEST_F(PrefDiskTest, AReadOnlyFolderLoadsTheCareer) {
  const std::string path = dir_ + "/prefs.db";
  WriteCareer(path);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  // The reverse of the case above: the file may be written, but nothing can be created beside it,
  // and SQLite needs a journal or WAL there to write.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  RunUnprivileged([&] { return LoadsReadOnly(dir_, path); });
}

struct NotAFileCase {
  const char* name;
  std::function<bool(const std::string& path)> make;  // false: cannot be made here
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base next to the one from PrefDiskTest.
class PrefPathTest : public PrefDiskTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(PrefPathTest, IsRefusedAndNothingIsRenamed) {
  const std::string path = dir_ + "/prefs.db";
  if (!GetParam().make(path)) GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
  const std::vector<std::string> files = Listing(dir_);
  EXPECT_NE(PrefsPathProblem(path), "");

  log::ClearCapture();
  {
    PrefStore store(path);
    EXPECT_EQ(store.Persistence(), PrefPersistence::kMemoryOnly);
    store.SetInt("k", 1);
    EXPECT_EQ(store.GetInt("k"), 1);
    EXPECT_FALSE(store.Flush());
  }
  std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("not a store file"), std::string::npos) << errors[0];
  EXPECT_EQ(Listing(dir_), files);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefPathTest,
    ::testing::Values(
        NotAFileCase{"Directory",
                     [](const std::string& p) {
                       // The file inside makes the directory non-empty, so a plain remove of the
                       // path would fail too.
                       return fs::create_directory(p) && (std::ofstream(p + "/inside") << "x");
                     }},
        NotAFileCase{"LinkToADirectory",
                     [](const std::string& p) {
                       fs::create_directory(p + ".target");
                       fs::create_symlink(p + ".target", p);
                       return true;
                     }},
        NotAFileCase{"Pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }},
        NotAFileCase{"CharacterDevice",
                     [](const std::string& p) {
                       // Creating a device node needs privileges; without them this returns false
                       // and the case is skipped.
                       return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsPathProblem, NamesWhatThePathIs) {
  EXPECT_EQ(PrefsPathProblem("/tmp"), "it is a directory");
  EXPECT_EQ(PrefsPathProblem("/dev/null"), "it is a device");
  // A path that does not exist yet is no problem, even when its parent folder is missing: the
  // empty string means no objection.
  EXPECT_EQ(PrefsPathProblem("/nonexistent/dir/prefs.db"), "");
}

}  // namespace
}  // namespace engine
