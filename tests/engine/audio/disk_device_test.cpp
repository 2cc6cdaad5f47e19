// Plays the menu music for about a second through the real SDL device path with SDL's disk
// driver (CTest sets SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE) and reads the samples back.
// Real time is the subject here: the disk driver consumes samples at the device's pace. The
// device is opened as the game opens it, at the first frame's audio step.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"

namespace engine::audio::testing {
namespace {

TEST(DiskDevice, MenuMusicReachesTheDeviceFile) {
  const char* path = std::getenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(path, nullptr) << "run through ctest, which sets SDL_AUDIODRIVER=disk";
  std::remove(path);
  auto music = GetClip("MenuMusic");
  ASSERT_TRUE(music);
  {
    AudioSystem audio(AudioSystem::Output::kDeviceAfterFirstFrame);
    EXPECT_FALSE(audio.has_device());
    audio.mixer().Play(music, {.loop = true});
    audio.Step(1.0 / 60.0);
    ASSERT_TRUE(audio.has_device());
    EXPECT_STREQ(audio.driver_name(), "disk");
    for (int i = 0; i < 60; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(17));
      audio.Step(1.0 / 60.0);
    }
  }  // closing the device flushes the file
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t count = bytes.size() / sizeof(float);
  ASSERT_GT(count, 2u * 24000u);  // at least half a second of stereo frames
  std::vector<float> samples(count);
  std::memcpy(samples.data(), bytes.data(), count * sizeof(float));
  size_t loud = 0;
  float peak = 0;
  for (float s : samples) {
    ASSERT_TRUE(std::isfinite(s));
    peak = std::max(peak, std::fabs(s));
    loud += std::fabs(s) > 0.01f;
  }
  EXPECT_GT(loud, count / 4);
  EXPECT_GT(peak, 0.3f);
  EXPECT_LE(peak, 1.0f);
}

}  // namespace
}  // namespace engine::audio::testing
