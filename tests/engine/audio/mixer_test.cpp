/*
 * Drives a Mixer directly, without opening an audio device: a test plays synthetic clips, renders
 * blocks of interleaved stereo floats, and checks the samples or the state of the voices.
 * Positions advance by the frames passed to Render or Advance, so they can be compared with exact
 * frame counts instead of a clock. Stops and pauses fade out within the next rendered block, which
 * is why their effects are checked after a further Left(). Tests that count voices or reuse a slot
 * call Collect() first. The streaming test alone depends on real time, because a reader thread
 * feeds its voice.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/clip_cache.h"
#include "engine/core/log.h"
#include "test_clips.h"

namespace engine::audio::testing {
namespace {

// Clips hold 16-bit values: a sample read back is within this of the float it was made from.
constexpr float kPcmStep = 2.0f / engine::audio::AudioClip::kFullScale;

// Has to stay longer than Mixer::kFadeFrames: tests render one block and expect the fade in it to
// be complete.
constexpr int kBlock = 480;  // 10 ms

class MixerTest : public ::testing::Test {
 protected:
  // Renders `blocks` blocks and returns the left channel.
  std::vector<float> Left(int blocks = 1) {
    std::vector<float> left;
    std::vector<float> buf(2 * kBlock);
    for (int b = 0; b < blocks; ++b) {
      mixer.Render(buf.data(), kBlock);
      // Frame i keeps its left sample at 2 * i and its right one at 2 * i + 1.
      for (int i = 0; i < kBlock; ++i) left.push_back(buf[2 * i]);
    }
    return left;
  }
  static float MaxAbs(const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
  }
  // Largest jump between neighbouring samples, the measure of a click: 0, 0.5, 0.4 gives 0.5.
  // Fewer than two samples give 0.
  static float MaxStep(const std::vector<float>& v) {
    float m = 0;
    for (size_t i = 1; i < v.size(); ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
    return m;
  }
  Mixer mixer;
};

TEST_F(MixerTest, StartsAndStopsWithAShortFadeInsteadOfAStep) {
  VoiceId id = mixer.Play(ConstantClip(0.5f, 1.0), {.loop = true});
  std::vector<float> start = Left();
  // The first frame already carries one fade step, not zero.
  EXPECT_NEAR(start[0], 0.5f / Mixer::kFadeFrames, 1e-4f);
  EXPECT_NEAR(start[kBlock - 1], 0.5f, kPcmStep);
  mixer.Stop(id);
  std::vector<float> stop = Left();
  EXPECT_NEAR(stop[Mixer::kFadeFrames + 1], 0.0f, kPcmStep);
  // A linear fade over kFadeFrames moves a 0.5 signal by 0.5 / kFadeFrames per frame, so a larger
  // step means the fade was skipped or cut short.
  EXPECT_LE(MaxStep(start), 0.5f / Mixer::kFadeFrames + 1e-5f);
  EXPECT_LE(MaxStep(stop), 0.5f / Mixer::kFadeFrames + 1e-5f);
  mixer.Collect();
  EXPECT_EQ(mixer.voice_count(), 0);
  EXPECT_FALSE(mixer.IsAlive(id));
}

TEST_F(MixerTest, GlobalPauseHoldsEveryVoiceAndResumesWhereItStopped) {
  VoiceId music = mixer.Play(ConstantClip(0.25f, 2.0), {});
  VoiceId menu = mixer.Play(ConstantClip(0.125f, 2.0), {.ignore_pause = true});
  Left(10);
  const double before = mixer.Time(music);
  // Ten blocks of 480 frames are 4800 frames, 0.1 s at 48 kHz.
  EXPECT_NEAR(before, 0.1, 1e-6);

  mixer.set_paused(true);
  Left();  // fades out
  const double held = mixer.Time(music);
  std::vector<float> paused = Left(5);
  EXPECT_DOUBLE_EQ(mixer.Time(music), held);
  // The position still moves while the voice fades out, but by less than the one block rendered.
  EXPECT_LT(held - before, 0.01);
  EXPECT_TRUE(mixer.IsPlaying(music));  // held, not stopped
  // Only the voice that ignores the pause still sounds.
  EXPECT_NEAR(paused.back(), 0.125f, kPcmStep);
  EXPECT_GT(mixer.Time(menu), held);

  mixer.set_paused(false);
  std::vector<float> resumed = Left(2);
  // Both voices sound again: 0.25 + 0.125.
  EXPECT_NEAR(resumed.back(), 0.375f, kPcmStep);
  // Two blocks later the position is 0.02 s past where it was held, so the paused time was not
  // skipped over.
  EXPECT_NEAR(mixer.Time(music), held + 0.02, 1e-6);
}

TEST_F(MixerTest, MasterVolumeScalesTheOutput) {
  for (float master : {1.0f, 0.5f, 0.2f, 0.0f}) {
    SCOPED_TRACE(master);
    Mixer m;
    m.Play(ConstantClip(0.4f, 1.0), {.volume = 0.5f, .loop = true});
    m.set_master_volume(master);
    std::vector<float> buf(2 * kBlock);
    m.Render(buf.data(), kBlock);  // fade-in and the master ramp
    m.Render(buf.data(), kBlock);
    // Clip value times voice volume is 0.4 * 0.5 = 0.2, so a master of 0.5 gives 0.1. Only the
    // second block is read, when both ramps are over.
    EXPECT_NEAR(buf[0], 0.2f * master, kPcmStep);
    EXPECT_NEAR(buf[2 * kBlock - 1], 0.2f * master, kPcmStep);
  }
}

TEST_F(MixerTest, MasterVolumeIsClampedToZeroOne) {
  mixer.set_master_volume(3.0f);
  EXPECT_FLOAT_EQ(mixer.master_volume(), 1.0f);
  mixer.set_master_volume(-1.0f);
  EXPECT_FLOAT_EQ(mixer.master_volume(), 0.0f);
}

TEST_F(MixerTest, LoopSeamHasNoJumpBeyondTheSignalsNormalStep) {
  // 48 whole cycles in 4800 frames; pitches that land between samples at the seam too.
  for (float pitch : {1.0f, 1.37f, 0.61f, 2.5f}) {
    SCOPED_TRACE(pitch);
    Mixer m;
    m.Play(SineLoop(48, 4800, 0.8f), {.pitch = pitch, .loop = true});
    std::vector<float> out, buf(2 * kBlock);
    for (int b = 0; b < 40; ++b) {  // 0.4 s: several seams
      m.Render(buf.data(), kBlock);
      for (int i = 0; i < kBlock; ++i) out.push_back(buf[2 * i]);
    }
    // The fade-in changes the amplitude and would add steps that have nothing to do with the seam.
    out.erase(out.begin(), out.begin() + Mixer::kFadeFrames);
    // Steepest step of the sine, amplitude times phase per frame. 48 cycles in 4800 frames is 480
    // Hz, so pitch 1 gives about 0.8 * 0.063 = 0.05.
    const float normal = 0.8f * 2.0f * static_cast<float>(M_PI) * 480.0f * pitch / kSampleRate;
    EXPECT_LE(MaxStep(out), normal * 1.01f);
    // Silence would pass the step check too, so the full amplitude has to be seen as well.
    EXPECT_GT(MaxAbs(out), 0.79f);
  }
}

TEST_F(MixerTest, NonLoopingVoiceEndsAtTheClipEnd) {
  VoiceId id = mixer.Play(ConstantClip(0.5f, 0.015), {});  // 720 frames
  std::vector<float> out = Left(2);
  EXPECT_NEAR(out[700], 0.5f, kPcmStep);
  // Frame 720 is the first one past the end; the clip sounds at full level close up to it, as
  // frame 700 shows.
  EXPECT_NEAR(out[720], 0.0f, kPcmStep);
  EXPECT_FALSE(mixer.IsPlaying(id));
  mixer.Collect();
  EXPECT_EQ(mixer.voice_count(), 0);
}

TEST_F(MixerTest, AdvanceMovesVoicesAsRenderWouldWithoutOutput) {
  VoiceId a = mixer.Play(ConstantClip(0.5f, 1.0), {.pitch = 2.0f});
  VoiceId b = mixer.Play(ConstantClip(0.5f, 0.1), {.loop = true});
  VoiceId c = mixer.Play(ConstantClip(0.5f, 0.1), {});
  mixer.Advance(7200);  // 0.15 s
  // Pitch scales the distance covered: 0.15 s at pitch 2 is 0.3 s of clip.
  EXPECT_NEAR(mixer.Time(a), 0.3, 1e-9);
  // The loop wraps: 0.15 s into a 0.1 s clip is position 0.05.
  EXPECT_NEAR(mixer.Time(b), 0.05, 1e-9);
  EXPECT_FALSE(mixer.IsPlaying(c));
  // A voice that has ended reports time 0, not the clip's length.
  EXPECT_DOUBLE_EQ(mixer.Time(c), 0.0);
}

TEST_F(MixerTest, AClipWithoutSamplesPlaysInSilenceForItsLength) {
  // Two blocks long: it ends where a clip with samples of that length would.
  VoiceId silent = mixer.Play(AudioClip::WithoutSamples("s", 2, 2 * kBlock), {});
  VoiceId looped = mixer.Play(AudioClip::WithoutSamples("l", 1, kBlock), {.loop = true});
  ASSERT_NE(silent, 0u);
  EXPECT_EQ(MaxAbs(Left(1)), 0.0f);
  EXPECT_TRUE(mixer.IsAlive(silent));
  Left(1);
  // Exactly two blocks have been rendered, and the voice is gone without a Collect().
  EXPECT_FALSE(mixer.IsAlive(silent));
  Left(3);
  EXPECT_TRUE(mixer.IsPlaying(looped));
}

TEST_F(MixerTest, GroupsPauseAndStopTogether) {
  const uint32_t group = mixer.NewGroup();
  VoiceId own = mixer.Play(ConstantClip(0.25f, 1.0), {.group = group});
  VoiceId shot = mixer.Play(ConstantClip(0.25f, 1.0), {.group = group});
  VoiceId other = mixer.Play(ConstantClip(0.25f, 1.0), {});
  mixer.SetGroupPaused(group, true);
  // Unlike the global pause, under which IsPlaying stays true, a paused group reports its voices
  // as not playing.
  EXPECT_FALSE(mixer.IsPlaying(own));
  EXPECT_FALSE(mixer.IsPlaying(shot));
  EXPECT_TRUE(mixer.IsPlaying(other));
  mixer.StopGroup(group);
  // Stopped voices need a render to finish before Collect() can drop them, even when their group
  // is paused.
  Left();
  mixer.Collect();
  EXPECT_FALSE(mixer.IsAlive(own));
  EXPECT_FALSE(mixer.IsAlive(shot));
  EXPECT_TRUE(mixer.IsAlive(other));
  // A voice of no group or another one in a slot the group's voices left is not theirs.
  VoiceId next = mixer.Play(ConstantClip(0.25f, 1.0), {});
  VoiceId theirs = mixer.Play(ConstantClip(0.25f, 1.0), {.group = mixer.NewGroup()});
  // The old group number must match nothing now, although its former slots may hold new voices.
  mixer.SetGroupPaused(group, true);
  mixer.StopGroup(group);
  EXPECT_TRUE(mixer.IsPlaying(next));
  EXPECT_TRUE(mixer.IsPlaying(theirs));
}

TEST_F(MixerTest, AFullMixerRefusesWithOneWarningAndStaleIdsAreIgnored) {
  log::SetStderrEnabled(false);
  log::ClearCapture();
  auto clip = ConstantClip(0.01f, 0.01);
  for (int i = 0; i < Mixer::kMaxVoices; ++i) ASSERT_NE(mixer.Play(clip, {}), 0u);
  EXPECT_EQ(mixer.Play(clip, {}), 0u);
  EXPECT_EQ(mixer.Play(clip, {}), 0u);
  // Two refused plays, one captured line; the capture was cleared above so that nothing logged
  // earlier is counted.
  EXPECT_EQ(log::CapturedLines().size(), 1u);
  log::SetStderrEnabled(true);

  Mixer m;
  VoiceId old = m.Play(clip, {});
  m.Stop(old);
  std::vector<float> buf(2 * kBlock);
  m.Render(buf.data(), kBlock);
  // Gives up the stopped voice's slot, so that the next Play can take it under a different id.
  m.Collect();
  VoiceId fresh = m.Play(clip, {.loop = true});
  m.Stop(old);  // must not touch the voice that reused the slot
  EXPECT_TRUE(m.IsPlaying(fresh));
}

TEST_F(MixerTest, AStreamedClipSoundsAsTheSameClipHeldInMemory) {
  // Three times the window long, so the reader thread has to keep the window ahead of the
  // voice; a move of the play position starts the window over.
  struct Case {
    int channels;
    bool loop;
    float pitch;
  };
  for (const Case c : {Case{2, true, 1.3f}, Case{1, false, 1.0f}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, loop " << c.loop);
    // The extra 77 frames keep the length off a multiple of the window, so the end of the clip
    // falls inside one.
    const int frames = 3 * Mixer::kStreamFrames + 77;
    std::vector<float> values(static_cast<size_t>(frames) * c.channels);
    // Two sines of unrelated periods make the values vary along the clip, so a window read from
    // the wrong place shows as a difference.
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<float>(std::sin(0.37 * i) * std::cos(0.0011 * i));
    const AudioClip held("held", c.channels, values);
    // The process id keeps test processes that run at the same time from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("mixer_stream_" + std::to_string(getpid()) + ".clip"))
                                 .string();
    std::string error;
    ASSERT_TRUE(WriteClipFile(held, path, 42, error)) << error;
    std::shared_ptr<AudioClip> streamed = OpenClipFile(path, "streamed", 42, error);
    std::filesystem::remove(path);  // the open file streams on
    ASSERT_TRUE(streamed && streamed->file()) << error;
    EXPECT_TRUE(streamed->pcm().empty());

    Mixer from_memory, from_file;
    const VoiceSettings settings{.pitch = c.pitch, .loop = c.loop};
    const VoiceId a = from_memory.Play(std::make_shared<AudioClip>(held), settings);
    const VoiceId b = from_file.Play(streamed, settings);
    std::vector<float> out_a(2 * kBlock), out_b(2 * kBlock);
    bool same = true;
    float loudest = 0;
    for (int block = 0; block < 300 && same; ++block) {
      // Both voices jump to the same place, so the outputs must still agree while the stream
      // refills its window.
      if (block == 200) {
        from_memory.SetTime(a, 0.25);
        from_file.SetTime(b, 0.25);
      }
      from_memory.Render(out_a.data(), kBlock);
      from_file.Render(out_b.data(), kBlock);
      // Exact equality is meant: both paths must feed the same sample values to the same
      // arithmetic.
      same = out_a == out_b;
      EXPECT_TRUE(same) << "block " << block;
      loudest = std::max(loudest, MaxAbs(out_b));
      // Blocks are asked for much faster than their 10 ms of sound; the pause gives the reader
      // thread time to run.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(loudest, 0.1f);
    EXPECT_EQ(from_file.stream_misses(), 0);
    // The one-shot has to run out within the 300 blocks, 3 s; the loop goes on.
    EXPECT_EQ(from_file.IsAlive(b), c.loop);
  }
}

}  // namespace
}  // namespace engine::audio::testing
