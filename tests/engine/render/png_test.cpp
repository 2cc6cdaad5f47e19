// PNG files: what is written reads back, and a write that fails says so and leaves no file.
#include "engine/render/png.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

using engine::render::ReadPng;
using engine::render::WritePng;

namespace {

std::vector<uint8_t> Noise(int width, int height) {  // pixels that do not compress
  std::mt19937 random(7);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
  return pixels;
}

}  // namespace

TEST(PngFile, WhatIsWrittenReadsBack) {
  const std::vector<uint8_t> pixels = Noise(5, 3);
  const std::string path = ::testing::TempDir() + "png_file_test.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, 5, 3, pixels, error)) << error;
  int width = 0, height = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadPng(path, width, height, back));
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(back, pixels);
  std::remove(path.c_str());
}

// A picture larger than the disk's free space: stb's own writer would report it written and
// leave a cut file. Runs on a one-page tmpfs the test mounts; skipped where mounting is not
// allowed.
TEST(PngFile, AFullDiskIsReportedAndLeavesNoFile) {
  char dir[] = "/tmp/png_full_disk.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  if (mount("tmpfs", dir, "tmpfs", 0, "size=4k") != 0) {
    const std::string why = std::strerror(errno);
    rmdir(dir);
    GTEST_SKIP() << "cannot mount a tmpfs here (" << why << ")";
  }
  const std::string path = std::string(dir) + "/shot.png";
  std::string error;
  EXPECT_FALSE(WritePng(path, 64, 64, Noise(64, 64), error));
  EXPECT_NE(error.find("No space left"), std::string::npos) << error;
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "a cut picture was left behind";
  umount2(dir, MNT_DETACH);
  rmdir(dir);
}
