/*
 * Runs SoundManager inside an engine whose audio output is null, and checks its effects channel
 * and its music channel. A test usually builds a manager with MakeManager, calls the static play
 * and pause functions, advances time with Frames and then reads the channels. The static calls
 * find their manager through soundMan, which outlives a single test, so one manager has to be gone
 * before the next can register. Warnings are checked through the captured log, which is emptied
 * before each test.
 */
#include "endless/audio/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "endless/audio/register.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clip_library.h"
#include "engine/audio/register_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {
namespace {

// At this step 15 frames are a quarter of a second and 60 a full one; the frame counts in the
// tests rest on that.
constexpr double kFrame = 1.0 / 60.0;
// Compared for equality with the whole logged message in one test, so it has to match the wording
// exactly.
constexpr const char* kNoManager = "Attempt to play a sound with no SoundManager in the scene";

// A mono clip of `seconds` of silence named `name`.
SoundClip Clip(const std::string& name, double seconds = 2.0) {
  SoundClip ref;
  // The sample vector is zero-filled and holds seconds times kSampleRate values, so only a clip's
  // name and length matter to the tests.
  ref.asset = std::make_shared<engine::audio::AudioClip>(
      name, 1, std::vector<float>(static_cast<size_t>(seconds * engine::audio::kSampleRate)));
  ref.name = name;
  return ref;
}

class SoundManagerTest : public ::testing::Test {
 protected:
  // Runs after the engine and output members are built, and before a test adds any component. The
  // pause flag and the log capture are global, so they are reset here to keep an earlier test from
  // affecting this one.
  SoundManagerTest() {
    engine::audio::RegisterComponents();
    audio::RegisterComponents();
    engine::audio::SetPaused(false);
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
  }
  // A manager object with the mode's pools, as the scene fills them.
  SoundManager* MakeManager(const char* name = "SoundManager") {
    engine::GameObject* object = engine.CreateObject(name);
    // The object stays inactive while its pools are filled, so the manager becomes active with its
    // clips already in place.
    object->SetActive(false);
    auto* manager = object->AddComponent<SoundManager>();
    manager->sounds = {Clip("ButtonPress", 0.2), Clip("Pause", 0.5), Clip("Explosion", 2)};
    manager->music = {Clip("IntroLoop", 4), Clip("GameLoop", 4)};
    object->SetActive(true);
    return manager;
  }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }

  // Declared before the output, which holds a pointer to it: members are destroyed in reverse
  // order, so the output goes first.
  engine::Engine engine;
  engine::audio::AudioSystem output{engine::audio::AudioSystem::Output::kNull, &engine};
};

TEST_F(SoundManagerTest, StartUpRegistersItAndAddsTwoSilentChannelsTheMusicOneLooping) {
  // Holds only if managers from earlier tests were forgotten when their engines went away.
  EXPECT_FALSE(SoundManager::soundMan);
  SoundManager* manager = MakeManager();
  EXPECT_EQ(SoundManager::soundMan.get(), manager);
  auto channels = manager->game_object()->GetComponents<engine::audio::AudioSource>();
  ASSERT_EQ(channels.size(), 2u);
  // The order of the components matters here: effects channel first, music second.
  EXPECT_EQ(manager->sfxAudio.get(), channels[0]);
  EXPECT_EQ(manager->musicAudio.get(), channels[1]);
  EXPECT_FALSE(manager->sfxAudio->loop);
  EXPECT_TRUE(manager->musicAudio->loop);
  Frames(2);
  EXPECT_FALSE(manager->sfx_playing());
  EXPECT_FALSE(manager->music_playing());
}

TEST_F(SoundManagerTest, ASecondManagerIsRefusedMakesNoChannelsAndIsNeverUsed) {
  SoundManager* first = MakeManager();
  SoundManager* second = MakeManager("SoundManager2");
  EXPECT_TRUE(engine::log::CaptureContains("More than one SoundManager found in the scene"));
  EXPECT_EQ(SoundManager::soundMan.get(), first);
  // The refused manager has to stop before it adds channels, or its object would carry audio
  // sources that nothing plays through.
  EXPECT_TRUE(second->game_object()->GetComponents<engine::audio::AudioSource>().empty());
  SoundManager::PlaySfx("Pause");
  EXPECT_EQ(first->sfx_clip(), "Pause");
}

TEST_F(SoundManagerTest, EffectsPlayByNameAndANewOneCutsOffTheLast) {
  SoundManager* manager = MakeManager();
  SoundManager::PlaySfx("Explosion");
  SoundManager::PlaySfx("ButtonPress");  // the same frame: only this one is heard
  EXPECT_EQ(manager->sfx_clip(), "ButtonPress");
  EXPECT_TRUE(manager->sfx_playing());
  Frames(3);  // the cut-off voice has faded out (a stop fades over a few ms)
  // Three frames are 0.05 s, well within the 0.2 s press, so the one voice left is the press
  // itself.
  EXPECT_EQ(output.mixer().voice_count(), 1);
  Frames(15);  // 0.3 s: the 0.2 s press is over, and the explosion is not heard instead
  EXPECT_FALSE(manager->sfx_playing());
}

TEST_F(SoundManagerTest, AnUnknownNameWarnsAndTheChannelKeepsItsClip) {
  SoundManager* manager = MakeManager();
  SoundManager::PlaySfx("Explosion");
  // Half a second into a 2 s clip, so a restart would show as a position back at zero.
  Frames(30);
  const double position = manager->sfxAudio->time();
  SoundManager::PlaySfx("Explosio");
  EXPECT_TRUE(engine::log::CaptureContains("No sound clip found with name Explosio"));
  EXPECT_EQ(manager->sfx_clip(), "Explosion");
  EXPECT_DOUBLE_EQ(manager->sfxAudio->time(), position);  // not restarted either
  SoundManager::PlayMusic("buttonpress");                 // names are exact, and pools are separate
  SoundManager::PlayMusic("ButtonPress");
  EXPECT_TRUE(engine::log::CaptureContains("No sound clip found with name buttonpress"));
  EXPECT_FALSE(manager->music_playing());
}

TEST_F(SoundManagerTest, AGivenClipPlaysOnTheEffectsChannel) {
  SoundManager* manager = MakeManager();
  // This clip is in neither pool, so it can only play because the overload skips the lookup by
  // name.
  SoundManager::PlaySfx(Clip("PickupCredit", 0.5));
  EXPECT_EQ(manager->sfx_clip(), "PickupCredit");
  EXPECT_TRUE(manager->sfx_playing());
}

TEST_F(SoundManagerTest, MusicStartsFromTheBeginningAtFullVolumeAndReplacesTheTrack) {
  SoundManager* manager = MakeManager();
  SoundManager::PlayMusic("IntroLoop");
  Frames(300);  // 5 s of a 4 s loop
  EXPECT_TRUE(manager->music_playing());
  EXPECT_NEAR(manager->musicAudio->time(), 1.0, 1e-3);
  // Lowered directly on the channel, to show that starting a track puts the volume back to 1.
  manager->musicAudio->volume = 0.3f;
  SoundManager::PlayMusic("GameLoop");
  EXPECT_EQ(manager->music_clip(), "GameLoop");
  EXPECT_EQ(manager->music_volume(), 1.0f);
  EXPECT_NEAR(manager->musicAudio->time(), 0.0, 1e-9);
  // Gives the replaced track's voice time to fade out; only the new one may remain.
  Frames(3);
  EXPECT_EQ(output.mixer().voice_count(), 1);
}

TEST_F(SoundManagerTest, PauseMusicWithoutAFadePausesAtOnce) {
  SoundManager* manager = MakeManager();
  SoundManager::PlayMusic("GameLoop");
  Frames(10);
  // A fade of zero pauses within the call, so the checks below need no frame in between.
  SoundManager::PauseMusic(0);
  EXPECT_FALSE(manager->music_playing());
  EXPECT_FALSE(manager->music_fading());
  const double at = manager->musicAudio->time();
  Frames(30);
  EXPECT_DOUBLE_EQ(manager->musicAudio->time(), at);
  SoundManager::UnpauseMusic();
  EXPECT_TRUE(manager->music_playing());
  // Thirty frames are 0.5 s, and the position continues from where it was paused instead of
  // starting over.
  Frames(30);
  EXPECT_NEAR(manager->musicAudio->time(), at + 0.5, 1e-3);
}

TEST_F(SoundManagerTest, TheFadeRunsOnRealTimeWhileTheGameIsPausedThenPausesTheMusic) {
  SoundManager* manager = MakeManager();
  SoundManager::PlayMusic("GameLoop");
  Frames(1);
  // With a scale of zero, scaled time stands still, so a fade that counted it would never end.
  engine.time().set_time_scale(0);  // the game's pause
  SoundManager::PauseMusic(0.5f);
  Frames(15);  // a quarter second of real time
  // After 0.25 s of a 0.5 s fade the volume is 1 - 0.25 / 0.5 = 0.5. One frame changes it by about
  // 0.033, so the tolerance allows for a step either way.
  EXPECT_NEAR(manager->music_volume(), 0.5f, 0.04f);
  EXPECT_TRUE(manager->music_playing());
  // That makes 31 frames, about 0.517 s, just past the end of the fade.
  Frames(16);  // the half second has passed
  EXPECT_FALSE(manager->music_playing());
  EXPECT_FALSE(manager->music_fading());
}

TEST_F(SoundManagerTest, ResumingDuringAFadeEndsItSoTheMusicKeepsPlaying) {
  SoundManager* manager = MakeManager();
  SoundManager::PlayMusic("GameLoop");
  Frames(1);
  SoundManager::PauseMusic(0.5f);
  Frames(12);  // 0.2 s
  SoundManager::UnpauseMusic();
  EXPECT_EQ(manager->music_volume(), 1.0f);
  // Far longer than the 0.3 s the fade had left, so a fade still running would have paused the
  // music by now.
  Frames(60);
  EXPECT_TRUE(manager->music_playing());
  EXPECT_EQ(manager->music_volume(), 1.0f);
}

TEST_F(SoundManagerTest, ANewTrackDuringAFadeIsNotFadedOut) {
  SoundManager* manager = MakeManager();
  SoundManager::PlayMusic("GameLoop");
  SoundManager::PauseMusic(0.5f);
  Frames(6);
  SoundManager::PlayMusic("IntroLoop");  // leaving a paused run for the menus
  // The old fade had 0.4 s to go; if it survived the change of track, it would silence the new one
  // within this second.
  Frames(60);
  EXPECT_TRUE(manager->music_playing());
  EXPECT_EQ(manager->music_clip(), "IntroLoop");
  EXPECT_EQ(manager->music_volume(), 1.0f);
}

TEST_F(SoundManagerTest, WithoutAManagerPlaysWarnAndTheRestDoesNothing) {
  SoundManager::PlaySfx("ButtonPress");
  SoundManager::PlaySfx(Clip("PickupBoost"));
  SoundManager::PlayMusic("GameLoop");
  SoundManager::PauseMusic(0.5f);
  SoundManager::PauseMusic(0);
  SoundManager::UnpauseMusic();
  const auto lines = engine::log::CapturedLines();
  // The three are the two PlaySfx calls and the PlayMusic call. Pausing and unpausing without a
  // manager stay silent.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const engine::LogLine& l) {
                            return l.level == engine::LogLevel::kWarning && l.message == kNoManager;
                          }),
            3);
}

TEST_F(SoundManagerTest, ADestroyedManagerIsForgottenAndTheNextOneRegisters) {
  SoundManager* first = MakeManager();
  engine.Destroy(first->game_object());
  SoundManager::PlaySfx("ButtonPress");  // from the Destroy call on
  EXPECT_TRUE(engine::log::CaptureContains(kNoManager));
  // Lets the queued destruction finish before another manager is made.
  Frames(1);
  SoundManager* next = MakeManager();
  EXPECT_EQ(SoundManager::soundMan.get(), next);
  EXPECT_FALSE(engine::log::CaptureContains("More than one SoundManager found in the scene"));
}

TEST_F(SoundManagerTest, OperationsAreCallableByNameAsButtonsAndScriptsDo) {
  SoundManager* manager = MakeManager();
  // Goes through the registered operation names with the arguments wrapped in Value, so renaming
  // an operation breaks this test even where direct C++ calls still compile.
  EXPECT_TRUE(engine.Call(*manager, "PlayMusic", engine::Value("IntroLoop")));
  EXPECT_TRUE(engine.Call(*manager, "PlaySfx", engine::Value("ButtonPress")));
  EXPECT_TRUE(engine.Call(*manager, "PauseMusic", engine::Value(0.0)));
  EXPECT_FALSE(manager->music_playing());
  EXPECT_TRUE(engine.Call(*manager, "UnpauseMusic"));
  EXPECT_TRUE(manager->music_playing());
  EXPECT_EQ(manager->sfx_clip(), "ButtonPress");
  engine::Value volume;
  // Reads the volume through the type's registered member name, again without touching the C++
  // field.
  ASSERT_TRUE(manager->type().ReadMember(*manager, "musicVolume", volume));
  EXPECT_EQ(volume, engine::Value(1.0));
}

TEST(SoundManagerClips, EveryClipTheModePlaysByNameHasARecipe) {
  // Needs no engine or manager, only the recipe list. A clip newly played by name has to be added
  // to the names below to be covered.
  const std::vector<std::string> recipes = engine::audio::RecipeNames();
  for (const char* name : {"ButtonPress", "ButtonInvalid", "Pause", "Explosion", "IntroLoop",
                           "GameLoop", "PickupCredit", "PickupSlowmo", "PickupBoost"})
    EXPECT_NE(std::find(recipes.begin(), recipes.end(), name), recipes.end()) << name;
}

}  // namespace
}  // namespace endless
