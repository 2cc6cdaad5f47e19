/*
 * Follows a clip from its recipe through synthesis into a cache file and back. The fixture points
 * the content and cache variables at a temporary folder, so the tests neither read nor fill the
 * user's own cache. Load wraps LoadClip and checks whether the clip came from the file or was made
 * anew, and ExpectSameClip compares the results. Further tests cover GetClip, which shares clips
 * within the process, background prewarming, and the rules for folder and key.
 */
#include "engine/audio/clip_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/clip_library.h"
#include "engine/core/log.h"

namespace engine::audio::testing {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope and restores the old value.
class ScopedEnv {
 public:
  // A null value unsets the variable for the scope. The old value is copied, because the setenv
  // that follows may invalidate what getenv returned.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass string
  // literals.
  const char* name_;
  // Empty when the variable was not set, which differs from set to an empty string; the destructor
  // needs this to choose between unsetenv and setenv.
  std::optional<std::string> old_;
};

// A private recipe folder (copies of two real recipes: a mono sound and a stereo loop) and
// an empty cache folder, both under a fresh temporary directory.
class ClipCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asked before content_env_ redirects the content folder, since the copies below need the real
    // recipes.
    const std::string source = RecipeDir();
    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() /
            ("clip_cache_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "content/audio");
    for (const char* name : {"MenuClick", "IntroLoop"})
      fs::copy_file(source + "/" + name + ".json",
                    root_ / "content/audio" / (std::string(name) + ".json"));
    // Only the path is set. The folder is not created here, so the first cached load has to make
    // it, and a test can tell from its absence that nothing was written.
    cache_ = root_ / "cache";
    content_env_.emplace("TRUCKRACE_CONTENT", (root_ / "content").c_str());
    cache_env_.emplace("TRUCKRACE_CLIP_CACHE", cache_.c_str());
    log::SetStderrEnabled(false);
    log::ClearCapture();
  }
  void TearDown() override {
    log::SetStderrEnabled(true);
    // The variables are restored before the folder they point to is deleted.
    cache_env_.reset();
    content_env_.reset();
    fs::remove_all(root_);
  }

  // Every file in the cache folder, by name.
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> files;
    // With an error code, a folder that does not exist yields an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(cache_, ec)) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }

  std::shared_ptr<AudioClip> Load(const std::string& name, bool expect_from_cache) {
    std::string error;
    // Starts as the opposite of what is expected, so a LoadClip that does not set the flag fails
    // the check.
    bool from_cache = !expect_from_cache;
    auto clip = LoadClip(name, error, &from_cache);
    EXPECT_TRUE(clip) << error;
    EXPECT_EQ(from_cache, expect_from_cache) << name;
    return clip;
  }

  fs::path root_;
  fs::path cache_;
  // Optional, because the values are only known once SetUp has built the paths, and so TearDown
  // can end them at a chosen moment.
  std::optional<ScopedEnv> content_env_;
  std::optional<ScopedEnv> cache_env_;
};

// The ASSERT on the frame count leaves just this helper, not the calling test, and spares a sample
// comparison between clips of different length.
void ExpectSameClip(const AudioClip& a, const AudioClip& b) {
  EXPECT_EQ(a.name(), b.name());
  EXPECT_EQ(a.channels(), b.channels());
  EXPECT_EQ(a.sample_rate(), b.sample_rate());
  ASSERT_EQ(a.frames(), b.frames());
  // Bit for bit: memcmp also tells -0 from 0 and compares NaN payloads.
  EXPECT_EQ(a.pcm(), b.pcm());
}

TEST_F(ClipCacheTest, SecondLoadReadsTheFileAndEqualsSynthesisBitForBit) {
  for (const char* name : {"MenuClick", "IntroLoop"}) {
    SCOPED_TRACE(name);
    auto first = Load(name, false);
    auto second = Load(name, true);
    ASSERT_TRUE(first && second);
    ExpectSameClip(*first, *second);
    std::string error;
    // MakeClip synthesises without the cache, giving a reference that does not depend on what was
    // written or read.
    auto made = MakeClip(name, error);
    ASSERT_TRUE(made) << error;
    ExpectSameClip(*made, *second);
  }
  EXPECT_EQ(CacheFiles().size(), 2u);
  EXPECT_EQ(Load("IntroLoop", true)->channels(), 2);
}

TEST_F(ClipCacheTest, DamagedFileIsIgnoredWithOneWarningAndReplaced) {
  auto reference = Load("MenuClick", false);
  ASSERT_EQ(CacheFiles().size(), 1u);
  const fs::path file = cache_ / CacheFiles()[0];
  const auto whole_size = fs::file_size(file);

  struct Damage {
    const char* what;
    std::function<void(const fs::path&)> apply;
  };
  // Overwrites one byte in place: opened for both reading and writing, the file is not truncated.
  // The inner lambda copies offset and byte, as it outlives this call.
  auto poke = [](size_t offset, char byte) {
    return [=](const fs::path& p) {
      std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(offset));
      f.put(byte);
    };
  };
  // The first four cases change the file's size. The others keep it and alter a single header
  // byte, so a size check alone would let them through.
  const std::vector<Damage> damages = {
      {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
      {"half a header", [](const fs::path& p) { fs::resize_file(p, 20); }},
      {"last sample cut", [&](const fs::path& p) { fs::resize_file(p, whole_size - 4); }},
      {"bytes appended", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "junk"; }},
      {"bad magic", poke(0, 'X')},
      {"other version", poke(8, 99)},
      {"three channels", poke(16, 3)},
      {"frame count changed", poke(24, 1)},
      {"key of another recipe", poke(32, 0x55)},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    d.apply(file);
    log::ClearCapture();
    // The damaged file must not be used: the clip is made again, equals the reference and replaces
    // the file. The load from the cache at the end of the round proves the replacement good, and
    // gives the next case a whole file to damage.
    auto clip = Load("MenuClick", false);
    ASSERT_TRUE(clip);
    ExpectSameClip(*reference, *clip);
    int warnings = 0;
    for (const LogLine& line : log::CapturedLines())
      warnings +=
          line.level == LogLevel::kWarning && line.message.find(file.string()) != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(fs::file_size(file), whole_size);  // rewritten whole
    Load("MenuClick", true);
  }
  EXPECT_EQ(CacheFiles().size(), 1u);  // no temporary files left behind
}

TEST_F(ClipCacheTest, ChangedRecipeGetsANewFileAndTheOldOneGoes) {
  auto old_clip = Load("MenuClick", false);
  const std::vector<std::string> old_files = CacheFiles();
  ASSERT_EQ(old_files.size(), 1u);

  const fs::path recipe = root_ / "content/audio/MenuClick.json";
  std::string text;
  {
    std::ifstream in(recipe);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Inserting before the last closing brace adds a member to the outermost object and keeps the
  // JSON valid.
  const size_t brace = text.rfind('}');
  ASSERT_NE(brace, std::string::npos);
  text.insert(brace, ", \"peak_db\": -12");
  std::ofstream(recipe, std::ios::trunc) << text;

  auto new_clip = Load("MenuClick", false);
  ASSERT_TRUE(old_clip && new_clip);
  EXPECT_NE(old_clip->samples(), new_clip->samples());
  const std::vector<std::string> new_files = CacheFiles();
  // The changed recipe gives another file name. One file in total means the old one was removed,
  // not left beside the new one.
  ASSERT_EQ(new_files.size(), 1u);
  EXPECT_NE(new_files[0], old_files[0]);
  EXPECT_EQ(new_files[0].rfind("MenuClick-", 0), 0u);
  ExpectSameClip(*new_clip, *Load("MenuClick", true));
}

TEST_F(ClipCacheTest, EmptyFolderSettingDisablesTheCache) {
  // Overrides the fixture's folder for this test; its destructor puts the setting back before
  // TearDown runs.
  ScopedEnv off("TRUCKRACE_CLIP_CACHE", "");
  EXPECT_EQ(ClipCacheDir(), "");
  Load("MenuClick", false);
  // Had the first load written a file anywhere it looks, this one would come from it and fail the
  // check.
  Load("MenuClick", false);
  EXPECT_FALSE(fs::exists(cache_));
  EXPECT_EQ(RenderClipToWav("MenuClick", (root_ / "click.wav").string()), 0);
  EXPECT_FALSE(fs::exists(cache_));
}

TEST_F(ClipCacheTest, ThreadsLoadingOneClipAllGetTheSameWholeClip) {
  // Sized before the threads start, so each writes its own element and the vector never moves; the
  // joins below make the results readable without a lock.
  std::vector<std::shared_ptr<AudioClip>> clips(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < clips.size(); ++i)
    threads.emplace_back([&, i] {
      // Whether a thread makes the clip or finds the file finished depends on timing, so LoadClip
      // is called directly, with no expectation about the cache.
      std::string error;
      clips[i] = LoadClip("IntroLoop", error);
    });
  for (std::thread& t : threads) t.join();
  for (const auto& clip : clips) {
    ASSERT_TRUE(clip);
    ExpectSameClip(*clips[0], *clip);
  }
  EXPECT_EQ(CacheFiles().size(), 1u);
  ExpectSameClip(*clips[0], *Load("IntroLoop", true));
}

TEST_F(ClipCacheTest, UnwritableFolderFallsBackToSynthesisWithOneWarning) {
  // A regular file in the path makes creating the folder fail even for root, whom permission bits
  // would not stop.
  std::ofstream(root_ / "blocker") << "a file where the folder should be";
  ScopedEnv blocked("TRUCKRACE_CLIP_CACHE", (root_ / "blocker/clips").c_str());
  for (int i = 0; i < 2; ++i) {
    Load("MenuClick", false);
    Load("IntroLoop", false);
  }
  // All four loads had to synthesise, yet one warning is allowed. As it comes once per process,
  // the count holds only if no earlier test in the same process has caused it.
  int warnings = 0;
  for (const LogLine& line : log::CapturedLines()) warnings += line.level == LogLevel::kWarning;
  EXPECT_EQ(warnings, 1);  // once per process, not once per clip
}

TEST_F(ClipCacheTest, ASmallClipIsKeptOnceMade) {
  // The shared pointer that GetClip returns dies at the end of this statement, so only a reference
  // held by the library can keep the clip alive.
  std::weak_ptr<AudioClip> kept = GetClip("MenuClick");
  EXPECT_FALSE(kept.expired());
}

TEST_F(ClipCacheTest, AMusicLoopIsSharedWhileHeldAndStreamedFromTheCacheFile) {
  std::string error;
  const std::shared_ptr<AudioClip> made = MakeClip("IntroLoop", error);
  ASSERT_TRUE(made) << error;
  // Its samples stay in the file, the very values synthesis made.
  auto file_samples = [](const AudioClip& clip) {
    // Holds frames times channels values, since stereo samples are interleaved; Read itself counts
    // in frames.
    std::vector<int16_t> values(static_cast<size_t>(clip.frames() * clip.channels()));
    EXPECT_TRUE(clip.file()->Read(0, clip.frames(), values.data()));
    return values;
  };
  std::shared_ptr<AudioClip> held = GetClip("IntroLoop");
  ASSERT_TRUE(held && held->file());
  // No samples in memory: the clip carries a file to read from, and its length is known all the
  // same.
  EXPECT_TRUE(held->pcm().empty());
  EXPECT_EQ(held->frames(), made->frames());
  EXPECT_EQ(file_samples(*held), made->pcm());
  EXPECT_EQ(GetClip("IntroLoop"), held);
  std::weak_ptr<AudioClip> gone = held;
  // Drops the last reference. Unlike a small clip, a loop is not kept by the library, so the next
  // GetClip builds a new object over the same cache file.
  held.reset();
  EXPECT_TRUE(gone.expired());
  std::shared_ptr<AudioClip> again = GetClip("IntroLoop");
  ASSERT_TRUE(again && again->file());
  EXPECT_EQ(file_samples(*again), made->pcm());
  EXPECT_EQ(CacheFiles().size(), 1u);
}

TEST_F(ClipCacheTest, PrewarmFillsTheCacheWithoutBeingAsked) {
  PrewarmClips({"IntroLoop", "MenuClick"});
  // Prewarming is waited for before the files are counted, or the count could come too early.
  WaitForPrewarm();
  EXPECT_EQ(CacheFiles().size(), 2u);
  Load("IntroLoop", true);
}

TEST_F(ClipCacheTest, ClipsWithoutSamplesHaveTheLengthOfTheWholeClip) {
  // Clips are made once per process: each case takes its own recipe.
  struct Case {
    const char* name;
    bool cached_first;  // read from the cache file's header, else synthesised and cached
  };
  for (const Case& c : {Case{"MenuClick", true}, Case{"IntroLoop", false}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto whole = MakeClip(c.name, error);
    ASSERT_TRUE(whole) << error;
    if (c.cached_first) Load(c.name, false);
    // Counted per round, as the cache still holds the first case's file in the second: MenuClick
    // leaves the count at 1, IntroLoop raises it from 1 to 2.
    const size_t files = CacheFiles().size();
    // A process-wide switch, on just for the one call and off again before the first ASSERT, which
    // could otherwise leave the test with it still set.
    SetClipsWithoutSamples(true);
    auto silent = GetClip(c.name);
    SetClipsWithoutSamples(false);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->has_samples());
    EXPECT_EQ(silent->data(), nullptr);
    EXPECT_EQ(silent->frames(), whole->frames());
    EXPECT_EQ(silent->channels(), whole->channels());
    EXPECT_EQ(CacheFiles().size(), c.cached_first ? files : files + 1);
  }
}

TEST(ClipCacheDir, FollowsTheEnvironment) {
  struct Case {
    const char* override_dir;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // A null entry means unset. The override wins even when empty, which turns the cache off; an
  // empty XDG_CACHE_HOME counts as unset and falls back to HOME; with none of the three there is
  // no folder.
  const std::vector<Case> cases = {
      {"/tmp/c", "/x", "/h", "/tmp/c"},
      {"", "/x", "/h", ""},
      {nullptr, "/x", "/h", "/x/truckrace/clips"},
      {nullptr, "", "/h", "/h/.cache/truckrace/clips"},
      {nullptr, nullptr, "/h", "/h/.cache/truckrace/clips"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv a("TRUCKRACE_CLIP_CACHE", c.override_dir);
    ScopedEnv b("XDG_CACHE_HOME", c.xdg);
    ScopedEnv d("HOME", c.home);
    EXPECT_EQ(ClipCacheDir(), c.expected);
  }
}

TEST(ClipKeyHash, DependsOnNameAndEveryRecipeByte) {
  const uint64_t base = ClipKeyHash("Click", "{\"seed\": 1}");
  EXPECT_EQ(base, ClipKeyHash("Click", "{\"seed\": 1}"));
  EXPECT_NE(base, ClipKeyHash("Click", "{\"seed\": 2}"));
  EXPECT_NE(base, ClipKeyHash("Clack", "{\"seed\": 1}"));
  // Both pairs join to the same bytes, abc, so the hash has to take in where the name ends and the
  // recipe begins.
  EXPECT_NE(ClipKeyHash("ab", "c"), ClipKeyHash("a", "bc"));
  // The key is written as 16 hex digits with leading zeros, so 0xabc gets thirteen zeros in front.
  EXPECT_EQ(ClipCachePath("/d", "Click", 0xabcull), "/d/Click-0000000000000abc.clip");
}

}  // namespace
}  // namespace engine::audio::testing
