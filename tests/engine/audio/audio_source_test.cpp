/*
 * Tests audio sources and the audio system without sound hardware. In the fixture, time moves in
 * two ways: Frames runs engine frames, which carry component fields to the voices and move the
 * play position, while Block pulls samples straight from the mixer to measure levels. Constant
 * clips make both predictable: a level is a product of volumes and a position is a count of
 * frames. The tests at system level build their own AudioSystem, or none at all.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/register_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "test_clips.h"

namespace engine::audio::testing {
namespace {

// Clips hold 16-bit values: a sample read back is within this of the float it was made from.
constexpr float kPcmStep = 2.0f / engine::audio::AudioClip::kFullScale;

// Sixty frames make a second, so 6 frames are 0.1 s and 15 are 0.25 s in the expectations below.
constexpr double kFrame = 1.0 / 60.0;

// Resolves "clip:NAME" settings through the global asset table, as the scene loader does.
class AssetContext : public DirectResolveContext {
 public:
  std::shared_ptr<void> ResolveAsset(std::string_view kind, std::string_view name,
                                     std::string& error) override {
    return Assets::Global().Get(kind, name, error);
  }
};

class AudioSourceTest : public ::testing::Test {
 protected:
  // Master volume and pause are global and outlive a test, so both are set to known values before
  // each one.
  void SetUp() override {
    RegisterComponents();
    SetMasterVolume(1.0f);
    SetPaused(false);
    source = engine.CreateObject("speaker")->AddComponent<AudioSource>();
    // Starting is left to the tests, so position 0 is the moment they call Play.
    source->play_on_awake = false;
  }
  void TearDown() override { SetPaused(false); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }
  // Mixes one 10 ms block as the device callback would and returns its first left sample.
  float Block() {
    // The buffer is interleaved stereo, 480 frames of two channels. Index 2 * 479 is the left
    // sample of the last frame, so the result is the level reached at the end of the block.
    std::vector<float> buf(2 * 480);
    audio.mixer().Render(buf.data(), 480);
    return buf[2 * 479];
  }

  Engine engine;
  // Declared after the engine it points to: members are destroyed in reverse order, so the audio
  // system goes first and its pointer stays valid for its whole life.
  AudioSystem audio{AudioSystem::Output::kNull, &engine};
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PlayPositionAdvancesWithTheNullDeviceAndTheClipEnds) {
  // The clip lasts 0.5 s, or 30 frames. Halfway the position is 0.25; at the end the source stops
  // by itself and its time returns to 0.
  source->clip.asset = ConstantClip(0.5f, 0.5);
  source->Play();
  EXPECT_TRUE(source->is_playing());
  Frames(15);
  EXPECT_NEAR(source->time(), 0.25, 1e-6);
  EXPECT_TRUE(source->is_playing());
  Frames(15);
  EXPECT_FALSE(source->is_playing());
  EXPECT_DOUBLE_EQ(source->time(), 0.0);
  EXPECT_EQ(audio.mixer().voice_count(), 0);  // collected, clip released
}

TEST_F(AudioSourceTest, LoopingClipWrapsAndPitchScalesTheRate) {
  source->clip.asset = ConstantClip(0.5f, 0.5);
  source->loop = true;
  source->pitch = 2.0f;
  source->Play();
  Frames(21);  // 0.35 s at double speed = 0.7 s into a 0.5 s loop
  EXPECT_TRUE(source->is_playing());
  EXPECT_NEAR(source->time(), 0.2, 1e-6);
  source->pitch = 1.0f;  // reaches the voice in LateUpdate
  // All six frames run at the new pitch, 0.2 + 0.1 = 0.3; a first frame still at double speed
  // would give about 0.317.
  Frames(6);
  EXPECT_NEAR(source->time(), 0.3, 1e-6);
}

TEST_F(AudioSourceTest, PauseKeepsThePositionAndStopResetsIt) {
  source->clip.asset = ConstantClip(0.5f, 1.0);
  source->Play();
  Frames(12);
  source->Pause();
  EXPECT_FALSE(source->is_playing());
  // Half a second passes while paused, yet the position stays at 12 frames, 0.2 s, and playing
  // resumes from there.
  Frames(30);
  EXPECT_NEAR(source->time(), 0.2, 1e-6);
  source->UnPause();
  Frames(6);
  EXPECT_TRUE(source->is_playing());
  EXPECT_NEAR(source->time(), 0.3, 1e-6);
  source->Stop();
  EXPECT_FALSE(source->is_playing());
  EXPECT_DOUBLE_EQ(source->time(), 0.0);
}

TEST_F(AudioSourceTest, GlobalPauseHoldsSourcesExceptThoseThatIgnoreIt) {
  source->clip.asset = ConstantClip(0.5f, 1.0);
  source->Play();
  auto* menu = engine.CreateObject("menu")->AddComponent<AudioSource>();
  menu->play_on_awake = false;
  menu->ignore_listener_pause = true;
  menu->clip.asset = ConstantClip(0.5f, 1.0);
  menu->Play();
  Frames(6);
  // The source stands at 6 frames (0.1 s) during the 12 paused ones, while the menu source runs
  // through all 18 (0.3 s). The source then goes on from 0.1 s, not from where it would have been.
  SetPaused(true);
  Frames(12);
  EXPECT_NEAR(source->time(), 0.1, 1e-6);
  EXPECT_NEAR(menu->time(), 0.3, 1e-6);
  SetPaused(false);
  Frames(6);
  EXPECT_NEAR(source->time(), 0.2, 1e-6);
}

TEST_F(AudioSourceTest, OneShotsOverlapTheSourcesOwnClip) {
  source->clip.asset = ConstantClip(0.25f, 1.0);
  source->loop = true;
  source->volume = 0.5f;
  source->Play();
  source->PlayOneShot(ConstantClip(0.5f, 0.03), 2.0f);
  // The one-shot fills three 10 ms blocks. This one is not measured, the second is, the third ends
  // the one-shot, and the fifth must hold the source's own clip alone.
  Block();
  // Both sound: 0.25 * 0.5 from the clip plus 0.5 * 0.5 * 2 from the one-shot.
  EXPECT_NEAR(Block(), 0.125f + 0.5f, kPcmStep);
  Block();
  Block();  // the 30 ms one-shot has ended
  EXPECT_NEAR(Block(), 0.125f, kPcmStep);
  EXPECT_TRUE(source->is_playing());
}

TEST_F(AudioSourceTest, VolumeAndMuteFollowWhilePlayingAndMasterVolumeScales) {
  source->clip.asset = ConstantClip(0.5f, 1.0);
  source->loop = true;
  source->Play();
  Block();
  EXPECT_NEAR(Block(), 0.5f, kPcmStep);
  source->volume = 0.5f;
  // A changed volume, master volume or mute reaches the voice with the next engine frame. The
  // block after it is thrown away, so that the measured one holds the settled level: 0.5, then
  // 0.25, then 0.125.
  Frames(1);
  Block();
  EXPECT_NEAR(Block(), 0.25f, kPcmStep);
  SetMasterVolume(0.5f);
  Frames(1);
  Block();
  EXPECT_NEAR(Block(), 0.125f, kPcmStep);
  source->mute = true;
  Frames(1);
  Block();
  EXPECT_NEAR(Block(), 0.0f, kPcmStep);
  // Values above the range are cut to full volume.
  SetMasterVolume(7.0f);
  EXPECT_FLOAT_EQ(master_volume(), 1.0f);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsASourceLoadedFromSettingsAndDisableStopsIt) {
  GameObject* object = engine.CreateObject("music");
  // The object is inactive while its settings are assigned, so activating it is what starts
  // playback, with the clip already set. play_on_awake keeps its default here, which this test
  // relies on.
  object->SetActive(false);
  auto* music = object->AddComponent<AudioSource>();
  const ComponentType* type = Registry::Global().Find("AudioSource");
  ASSERT_NE(type, nullptr);
  AssetContext ctx;
  // Receives the error text of a failed assignment; despite its name it holds no expected value.
  std::string expected;
  ASSERT_TRUE(type->FindField("clip")->assign(*music, Value("clip:MenuClick"), ctx, expected))
      << expected;
  ASSERT_TRUE(type->FindField("loop")->assign(*music, Value(true), ctx, expected));
  // A name that cannot be resolved fails and reports that name, and the clip assigned before must
  // remain, since the source plays it right after.
  EXPECT_FALSE(type->FindField("clip")->assign(*music, Value("clip:NoSuchClip"), ctx, expected));
  EXPECT_NE(expected.find("NoSuchClip"), std::string::npos);
  object->SetActive(true);
  EXPECT_TRUE(music->is_playing());
  Value playing;
  EXPECT_TRUE(type->ReadMember(*music, "isPlaying", playing));
  EXPECT_TRUE(playing.as_bool());
  object->SetActive(false);
  EXPECT_FALSE(music->is_playing());
}

TEST_F(AudioSourceTest, OperationsByNameReachTheSource) {
  source->clip.asset = ConstantClip(0.5f, 1.0);
  EXPECT_EQ(engine.SendMessage(source->game_object(), "Play"), 1);
  EXPECT_TRUE(source->is_playing());
  EXPECT_EQ(engine.SendMessage(source->game_object(), "Pause"), 1);
  EXPECT_FALSE(source->is_playing());
  EXPECT_EQ(engine.SendMessage(source->game_object(), "UnPause"), 1);
  EXPECT_TRUE(source->is_playing());
  EXPECT_EQ(engine.SendMessage(source->game_object(), "Stop"), 1);
  EXPECT_FALSE(source->is_playing());
}

// A device left for the first frame opens (here: fails to open) at the first Step; a voice
// played before then waits at its start.
TEST(AudioSystemTest, AMissingDeviceLogsOneWarningAndRunsTheNullDevice) {
  for (AudioSystem::Output output :
       {AudioSystem::Output::kDevice, AudioSystem::Output::kDeviceAfterFirstFrame}) {
    SCOPED_TRACE(output == AudioSystem::Output::kDevice ? "at once" : "after the first frame");
    log::SetStderrEnabled(false);
    log::ClearCapture();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied before setenv, which may invalidate the pointer that getenv returned; afterwards old
    // only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    {
      // The inner scope ends the audio system before the log is read, so messages from its
      // shutdown count towards the one line allowed too.
      AudioSystem audio(output);
      EXPECT_FALSE(audio.has_device());
      EXPECT_STREQ(audio.driver_name(), "null");
      // Opening at once fails in the constructor and has already warned; the deferred output has
      // not tried yet, so nothing is logged until the first Step.
      EXPECT_EQ(log::CapturedLines().size(), output == AudioSystem::Output::kDevice ? 1u : 0u);
      VoiceId id = audio.mixer().Play(ConstantClip(0.5f, 1.0), {});
      EXPECT_EQ(audio.mixer().Time(id), 0.0);
      // No engine is attached, so the test steps the system itself. The whole 0.5 s must count
      // even in the Step that first tries to open the device.
      audio.Step(0.5);
      EXPECT_NEAR(audio.mixer().Time(id), 0.5, 1e-6);
      audio.Step(0.25);
      EXPECT_NEAR(audio.mixer().Time(id), 0.75, 1e-6);
    }
    if (old)
      setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
    std::vector<LogLine> lines = log::CapturedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::kWarning);
    EXPECT_NE(lines[0].message.find("null device"), std::string::npos);
    log::SetStderrEnabled(true);
  }
}

TEST(AudioSystemTest, SourcesWithoutAnAudioSystemDoNothing) {
  RegisterComponents();
  // No AudioSystem exists here: both play calls and a full frame have to pass without a mixer,
  // leaving the source silent.
  Engine engine;
  auto* source = engine.CreateObject("mute")->AddComponent<AudioSource>();
  source->clip.asset = ConstantClip(0.5f, 1.0);
  source->Play();
  source->PlayOneShot(ConstantClip(0.5f, 1.0));
  EXPECT_FALSE(source->is_playing());
  engine.Frame(kFrame);
}

TEST_F(AudioSourceTest, AReleasedClipIsFreedAndTheNextPlayLoadsItAgain) {
  // A music loop: kept only while something holds it.
  source->clip.asset = GetClip("MenuMusic");
  // The name is what Play uses to load the clip again once ReleaseClip has dropped the asset, so
  // it is set along with it.
  source->clip.name = "MenuMusic";
  ASSERT_TRUE(source->clip);
  source->loop = true;
  source->Play();
  Frames(3);
  source->Pause();
  // A weak pointer watches the clip without keeping it alive. The paused voice holds it as well,
  // which is why it is checked only after some frames.
  const std::weak_ptr<AudioClip> held = source->clip.asset;
  source->ReleaseClip();
  Frames(10);  // the mixer lets the stopped voice go
  EXPECT_TRUE(held.expired());
  EXPECT_FALSE(source->is_playing());
  source->UnPause();  // nothing to resume
  EXPECT_FALSE(source->is_playing());
  source->Play();
  ASSERT_TRUE(source->clip);
  EXPECT_EQ(source->clip->name(), "MenuMusic");
  EXPECT_TRUE(source->is_playing());
  Frames(3);
  EXPECT_GT(source->time(), 0.0);
}

}  // namespace
}  // namespace engine::audio::testing
