/*
 * Checks that an engine sound component finds telemetry on a parent, creates a looping audio
 * source and sets its pitch and volume from revs and accelerator. The fixture builds a truck with
 * fake telemetry and a cab carrying the sound, then runs one frame. Tests write telemetry values,
 * run a frame and read the source, except where switching the component on or off must act at
 * once.
 */
#include "engine/vehicle/engine_sound.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/vehicle/register_components.h"
#include "fake_telemetry.h"

namespace engine::vehicle::testing {
namespace {

class EngineSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio::RegisterComponents();
    RegisterComponents();
    Registry::Global().Add<FakeTelemetry>();
    log::SetStderrEnabled(false);
    // Truck and cab are put together detached and activated as a whole, so the telemetry is
    // already in place above the sound when it comes to life.
    truck = engine.CreateDetached("truck", nullptr, nullptr);
    telemetry = truck->AddComponent<FakeTelemetry>();
    GameObject* cab = engine.CreateDetached("cab", nullptr, truck);
    sound = cab->AddComponent<EngineSound>();
    engine.Activate(truck);
    engine.Frame(1.0 / 60);
  }
  void TearDown() override { log::SetStderrEnabled(true); }

  Engine engine;
  // Takes the engine's address, so it is declared after it and destroyed before it. The null
  // output needs no sound device.
  audio::AudioSystem audio_system{audio::AudioSystem::Output::kNull, &engine};
  GameObject* truck = nullptr;
  FakeTelemetry* telemetry = nullptr;
  EngineSound* sound = nullptr;
};

TEST_F(EngineSoundTest, FindsTheTruckTelemetryAndLoopsTheEngineClip) {
  EXPECT_EQ(sound->telemetry(), telemetry);
  // The fixture added no audio source, so the component must have put this one on its own object.
  ASSERT_NE(sound->source, nullptr);
  EXPECT_EQ(sound->source->game_object(), sound->game_object());
  EXPECT_EQ(sound->source->clip.name, "EngineLoop");
  EXPECT_TRUE(sound->source->loop);
  EXPECT_TRUE(sound->source->is_playing());
}

TEST_F(EngineSoundTest, PitchAndVolumeFollowRevsAndAccelerator) {
  // Pitch is 0.75 + 1.25 * revs + 0.1 * accel. Loudness is 0.65 * revs + 0.35 * accel, and volume
  // is 0.35 + 0.65 * loudness. Revs of 0.5 without accelerator give a pitch of 1.375 and a volume
  // of about 0.561. The last case behaves as revs 1, accel 0.
  struct Case {
    float revs, accel, pitch, volume;
  };
  // Defaults: pitch 0.75..2.0 (+0.1 at full accelerator), volume 0.35..1 with the
  // accelerator weighing 0.35 of loudness.
  const Case cases[] = {
      {0, 0, 0.75f, 0.35f},
      {1, 0, 2.0f, 0.35f + 0.65f * 0.65f},
      {0.5f, 0, 1.375f, 0.35f + 0.65f * 0.325f},
      {0, 1, 0.85f, 0.35f + 0.65f * 0.35f},
      {1, 1, 2.1f, 1.0f},
      {3, -2, 2.0f, 0.35f + 0.65f * 0.65f},  // out of range inputs are clamped
  };
  for (const Case& c : cases) {
    telemetry->revs = c.revs;
    telemetry->accel = c.accel;
    engine.Frame(1.0 / 60);
    EXPECT_NEAR(sound->source->pitch, c.pitch, 1e-5f) << c.revs << " " << c.accel;
    EXPECT_NEAR(sound->source->volume, c.volume, 1e-5f) << c.revs << " " << c.accel;
  }
  // Rising revs raise the pitch frame after frame.
  float prev = 0;
  // Starting from 0, below the lowest pitch of 0.75, the first step passes; after that each step
  // of 0.1 must raise the pitch by a real amount.
  for (int i = 0; i <= 10; ++i) {
    telemetry->revs = i / 10.0f;
    telemetry->accel = 0;
    engine.Frame(1.0 / 60);
    EXPECT_GT(sound->source->pitch, prev);
    prev = sound->source->pitch;
  }
}

TEST_F(EngineSoundTest, SilentWhileDisabledAndSoundsAgainWhenEnabled) {
  ASSERT_TRUE(sound->source->is_playing());
  sound->set_enabled(false);
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(sound->source->is_playing());
  // New telemetry must not restart a disabled sound, but the value is there to be picked up on
  // enabling.
  telemetry->revs = 1;
  engine.Frame(1.0 / 60);
  EXPECT_FALSE(sound->source->is_playing());
  // No frame runs before the checks below, so enabling must itself start the source and set the
  // pitch for revs of 1.
  sound->set_enabled(true);
  EXPECT_TRUE(sound->source->is_playing());
  EXPECT_NEAR(sound->source->pitch, 2.0f, 1e-5f);  // already pitched on the first block
  // Deactivating a parent has to silence the sound at once as well, again with no frame in
  // between.
  truck->SetActive(false);
  EXPECT_FALSE(sound->source->is_playing());
}

TEST_F(EngineSoundTest, WithoutTelemetryItDoesNothing) {
  GameObject* lone = engine.CreateObject("lone");
  auto* quiet = lone->AddComponent<EngineSound>();
  engine.Frame(1.0 / 60);
  EXPECT_EQ(quiet->telemetry(), nullptr);
  EXPECT_EQ(quiet->source, nullptr);
  // Without telemetry no audio source is added to the object, so nothing is left there to play.
  EXPECT_EQ(lone->GetComponent<audio::AudioSource>(), nullptr);
  EXPECT_TRUE(log::CaptureContains(
      "EngineSound on lone: no DriveTelemetry on it or its parents; silent"));
}

}  // namespace
}  // namespace engine::vehicle::testing
