/*
 * Drives ParseOptions with argument vectors laid out like a real command line. Rejected values
 * have to give a positive exit code and a single line on stderr that names the flag; accepted ones
 * have to return -1 and reach Options without rounding. The fixture gives each test its own
 * temporary directory, which supplies the script and prefs paths and is removed afterwards.
 */
#include "app/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

namespace fs = std::filesystem;

// Parses the flags as the game's main() would; returns -1 to go on, else the exit code.
int Parse(std::vector<std::string> args, Options& options) {
  // The program name goes in before any pointer is taken, because an insertion can move the
  // strings and leave earlier pointers dangling.
  args.insert(args.begin(), "truckrace");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the Xs, so this has to be a writable array and not a
    // pointer to a literal.
    char dir_template[] = "/tmp/options_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    std::ofstream(dir_ + "/ok.script") << "quit\n";
    // A script just above the limit, made sparse so it costs no disk.
    std::ofstream(dir_ + "/huge.script").close();
    // resize_file needs an existing file, hence the empty one created just before. 16 << 20 is
    // 16,777,216, so this file has 16,777,217 bytes.
    fs::resize_file(dir_ + "/huge.script", (16u << 20) + 1);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(OptionsTest, BadValuesGetOneClearErrorAndANonZeroExit) {
  // Well-formed values are here too: 10x10 has to fail on its range, not its syntax. /dev/zero has
  // no end, so reading it whole would never finish.
  const std::vector<std::vector<std::string>> bad = {
      {"--fixed-dt", "nan"},
      {"--fixed-dt", "inf"},
      {"--fixed-dt", "0"},
      {"--fixed-dt", "2"},
      {"--fixed-dt", "0.01x"},
      {"--frames", "9223372036854775808"},  // 2^63
      {"--frames", "99999999999999999999"},
      {"--frames", "-1"},
      {"--frames", "1e3"},
      {"--seed", "-1"},
      {"--seed", "123456789012345678901234"},
      {"--seed", "18446744073709551616"},  // 2^64
      {"--seed", " 5"},
      {"--view-scale", "0.4"},
      {"--view-scale", "1.5"},
      {"--view-scale", "nan"},
      {"--view-scale", "half"},
      {"--size", ""},
      {"--size", "10x10"},
      {"--script", "/dev/zero"},
      {"--script", dir_},
      {"--script", dir_ + "/missing.script"},
      {"--script", dir_ + "/huge.script"},
      {"--prefs", dir_},
      {"--prefs", "/dev/null"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + " \"" + args[1] + "\"");
    Options options;
    // The capture surrounds only the parse, and has to be collected before the next round can
    // start another.
    testing::internal::CaptureStderr();
    const int code = Parse(args, options);
    const std::string err = testing::internal::GetCapturedStderr();
    // Greater than zero also rules out -1, which would mean that the bad value was accepted.
    EXPECT_GT(code, 0);
    EXPECT_NE(err.find(args[0]), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST_F(OptionsTest, GoodValuesAreTakenExactly) {
  Options options;
  // The frame count is 2^63 - 1 and the seed 2^64 - 1. A double can't hold either, so parsing
  // through one would change them. The prefs path lies in a directory that doesn't exist yet and
  // is still accepted.
  ASSERT_EQ(Parse({"--fixed-dt", "0.02", "--frames", "9223372036854775807", "--seed",
                   "18446744073709551615", "--script", dir_ + "/ok.script", "--prefs",
                   dir_ + "/new/prefs.db", "--size", "800x480", "--view-scale", "0.75"},
                  options),
            -1);
  EXPECT_EQ(options.fixed_dt, 0.02);
  EXPECT_EQ(options.frames, 9223372036854775807);
  EXPECT_EQ(options.seed, 18446744073709551615u);
  EXPECT_FALSE(options.seed_from_clock);
  EXPECT_EQ(options.width, 800);
  EXPECT_EQ(options.height, 480);
  EXPECT_EQ(options.view_scale, 0.75f);

  Options defaults;
  // Zero is valid for these two flags, unlike for --fixed-dt, and flags left out keep their
  // defaults.
  ASSERT_EQ(Parse({"--frames", "0", "--seed", "0"}, defaults), -1);
  EXPECT_EQ(defaults.frames, 0);
  EXPECT_EQ(defaults.seed, 0u);
  EXPECT_EQ(defaults.fixed_dt, 1.0 / 60.0);
  EXPECT_EQ(defaults.view_scale, 0.0f) << "automatic";
  ASSERT_EQ(Parse({"--view-scale", "auto"}, defaults), -1);
  EXPECT_EQ(defaults.view_scale, 0.0f);
}

}  // namespace
}  // namespace app
