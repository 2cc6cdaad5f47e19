/*
 * Drives an Engine with hand-fed frame lengths and checks its clocks, routines, scene loading and
 * path lookup. Because the step is passed to Frame, results do not depend on the speed of the
 * machine, except where a scene is parsed on a worker thread. UseTinyScenes installs a factory
 * that makes a TinySource for whatever name is requested, and loading it puts one root object into
 * the scene. With set_deterministic on, an asynchronous load finishes within the next Frame;
 * elsewhere a test polls for it or calls CompleteLoad.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "recorder.h"

namespace engine::testing {
namespace {

// A scene source that builds one object per load, so tests can load scenes without files.
class TinySource : public SceneSource {
 public:
  explicit TinySource(std::string name) : name_(std::move(name)) {}
  const std::string& scene_name() const override { return name_; }
  // There is nothing to read, so the error string stays untouched; BrokenSource further down
  // overrides this to fail.
  bool Parse(std::string&) override { return true; }
  bool Instantiate(Engine& e, Scene& s, std::string&) override {
    // The object carries the scene's name, as in "menu_root", so a test can tell by Find which
    // scene is in place.
    e.CreateDetached(name_ + "_root", &s, nullptr);
    return true;
  }

 private:
  std::string name_;
};

void UseTinyScenes(Engine& e) {
  e.scenes().set_source_factory([](const std::string& name, std::string&) {
    return std::make_unique<TinySource>(name);
  });
}

// The count goes up after the wait, so a routine that does not resume leaves it alone. The pointer
// is held across suspensions, so the caller's counter must stay valid as long as the routine can
// resume.
Routine CountRealSeconds(int* ticks) {
  for (;;) {
    co_await WaitRealSeconds(0.1);
    ++*ticks;
  }
}

Routine CountGameSeconds(int* ticks) {
  for (;;) {
    co_await WaitSeconds(0.1);
    ++*ticks;
  }
}

Routine CountFrames(int* ticks) {
  for (;;) {
    co_await WaitFrames(1);
    ++*ticks;
  }
}

TEST(Time, FixedStepsFollowTheAccumulatedGameTime) {
  RegisterTestComponents();
  Engine engine;
  engine.CreateObject("a")->AddComponent<Recorder>();
  Recorder::Journal().clear();
  for (int i = 0; i < 60; ++i) engine.Frame(1.0 / 60.0);
  // 60 frames of 1/60 s add up to 1 s of game time, and 50 fixed steps in that second mean one
  // step per 0.02 s.
  EXPECT_EQ(Recorder::CountOf("a:FixedUpdate"), 50);
  EXPECT_NEAR(engine.time().time(), 1.0, 1e-6);
}

TEST(Time, FrameStepIsCappedAtAThirdOfASecond) {
  Engine engine;
  // Without the cap a single long frame would bring a burst of fixed steps: 5 s at 50 steps a
  // second is 250 of them at once.
  engine.Frame(5.0);
  EXPECT_FLOAT_EQ(engine.time().delta_time(), 1.0f / 3.0f);
  EXPECT_NEAR(engine.time().time(), 1.0 / 3.0, 1e-6);
  EXPECT_NEAR(engine.time().real_time(), 5.0, 1e-9);  // real time is not capped
}

TEST(Time, TimeScaleZeroStopsGameClocksFixedStepsAndDelayedCallsButNotRealTimeRoutines) {
  RegisterTestComponents();
  Engine engine;
  GameObject* a = engine.CreateObject("a");
  auto* r = a->AddComponent<Recorder>();
  int real_ticks = 0, game_ticks = 0, frame_ticks = 0;
  r->StartRoutine(CountRealSeconds(&real_ticks));
  r->StartRoutine(CountGameSeconds(&game_ticks));
  r->StartRoutine(CountFrames(&frame_ticks));
  r->Invoke("Ping", 0.2f);
  // One frame at normal speed lets the waits and the delayed call begin. Its 1/60 s is short of
  // both 0.1 s and 0.2 s, so nothing on game time has fired yet.
  engine.Frame(1.0 / 60.0);
  Recorder::Journal().clear();

  // These two counters may have moved in the first frame already, so later checks use the
  // difference.
  int real_before = real_ticks, frames_before = frame_ticks;
  engine.time().set_time_scale(0);
  double game_before = engine.time().time();
  double scene_before = engine.time().scene_time();
  for (int i = 0; i < 120; ++i) engine.Frame(1.0 / 60.0);
  EXPECT_EQ(Recorder::CountOf("a:FixedUpdate"), 0);
  EXPECT_EQ(Recorder::CountOf("a:Update"), 120);  // frames go on
  // Exact equality is meant here: with a scale of zero nothing at all may be added to the clocks.
  EXPECT_EQ(engine.time().time(), game_before);
  EXPECT_EQ(engine.time().scene_time(), scene_before);
  EXPECT_EQ(engine.time().delta_time(), 0.0f);
  EXPECT_EQ(r->hits, 0);
  EXPECT_EQ(game_ticks, 0);
  // 2 s of real time; a wait counts from the frame it resumed in, so 6 or 7 frames a tick.
  EXPECT_GE(real_ticks - real_before, 17);
  // At 6 frames a tick, 120 frames give 20 ticks; at 7 frames a tick they give 17, hence the two
  // bounds.
  EXPECT_LE(real_ticks - real_before, 20);
  EXPECT_EQ(frame_ticks - frames_before, 120);

  engine.time().set_time_scale(1);
  // 15 frames add 0.25 s, and with the 1/60 s from before the stop that makes about 0.267 s of
  // game time. This is past the 0.2 s delay of Ping, and enough for two waits of 0.1 s but not for
  // a third.
  for (int i = 0; i < 15; ++i) engine.Frame(1.0 / 60.0);
  EXPECT_EQ(r->hits, 1);
  EXPECT_EQ(game_ticks, 2);
}

TEST(Time, RoutinesEndWhenTheirOwnerIsDisabled) {
  RegisterTestComponents();
  Engine engine;
  auto* r = engine.CreateObject("a")->AddComponent<Recorder>();
  int ticks = 0;
  r->StartRoutine(CountFrames(&ticks));
  engine.Frame(1.0 / 60.0);
  r->game_object()->SetActive(false);
  engine.Frame(1.0 / 60.0);
  r->game_object()->SetActive(true);
  engine.Frame(1.0 / 60.0);
  // The single tick comes from the first frame. Switching the object off ended the routine for
  // good, so neither the inactive frame nor the one after reactivation adds another.
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(engine.routine_count(), 0u);
}

TEST(Time, SceneClockRestartsAtEachLoadWhileTheGameClockGoesOn) {
  Engine engine;
  UseTinyScenes(engine);
  ASSERT_TRUE(engine.scenes().LoadScene("one"));
  for (int i = 0; i < 30; ++i) engine.Frame(1.0 / 60.0);
  EXPECT_NEAR(engine.time().scene_time(), 0.5, 1e-6);
  engine.scenes().LoadSceneAsync("two");
  // This is set after the load was requested, and the next Frame still has to complete that load.
  engine.scenes().set_deterministic(true);
  engine.Frame(1.0 / 60.0);
  EXPECT_EQ(engine.scenes().current_scene_name(), "two");
  // The frame that completes the load already counts for the new scene: its clock reads 1/60 s,
  // while the game clock goes on from 30 frames to 31.
  EXPECT_NEAR(engine.time().scene_time(), 1.0 / 60.0, 1e-6);
  EXPECT_NEAR(engine.time().time(), 31.0 / 60.0, 1e-6);
}

TEST(Scenes, LoadReplacesTheSceneButKeepsPersistentObjects) {
  RegisterTestComponents();
  Engine engine;
  UseTinyScenes(engine);
  engine.scenes().set_deterministic(true);
  ASSERT_TRUE(engine.scenes().LoadScene("menu"));
  GameObject* keeper = engine.CreateObject("keeper");
  keeper->AddComponent<Recorder>();
  engine.DontDestroyOnLoad(keeper);
  GameObject* goner = engine.CreateObject("goner");
  goner->AddComponent<Recorder>();
  engine.Frame(1.0 / 60.0);
  Recorder::Journal().clear();

  auto op = engine.scenes().LoadSceneAsync("race");
  EXPECT_FALSE(op->done);
  engine.Frame(1.0 / 60.0);
  EXPECT_TRUE(op->done);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_EQ(engine.Find("goner"), nullptr);
  EXPECT_EQ(engine.Find("menu_root"), nullptr);
  EXPECT_EQ(engine.Find("keeper"), keeper);
  EXPECT_NE(engine.Find("race_root"), nullptr);
  EXPECT_EQ(Recorder::CountOf("goner:OnDestroy"), 1);
  // A kept object must not even be switched off and on again during the swap, so no OnDisable may
  // appear.
  EXPECT_EQ(Recorder::CountOf("keeper:OnDisable"), 0);
}

TEST(Scenes, ASwitchOfGamesAlsoEndsTheObjectsKeptAcrossLoads) {
  RegisterTestComponents();
  Engine engine;
  UseTinyScenes(engine);
  engine.scenes().set_deterministic(true);
  ASSERT_TRUE(engine.scenes().LoadScene("menu"));
  GameObject* keeper = engine.CreateObject("keeper");
  keeper->AddComponent<Recorder>();
  engine.DontDestroyOnLoad(keeper);
  engine.Frame(1.0 / 60.0);
  Recorder::Journal().clear();

  // Unlike the default mode, kReplaceAll also ends objects marked with DontDestroyOnLoad.
  auto op = engine.scenes().LoadSceneAsync("endless", SceneManager::LoadMode::kReplaceAll);
  engine.Frame(1.0 / 60.0);
  ASSERT_TRUE(op->done);
  EXPECT_EQ(engine.Find("keeper"), nullptr);
  EXPECT_EQ(Recorder::CountOf("keeper:OnDestroy"), 1);
  EXPECT_NE(engine.Find("endless_root"), nullptr);
  EXPECT_EQ(engine.scenes().current_scene_name(), "endless");
  // Objects kept across later loads are kept again as usual.
  GameObject* next = engine.CreateObject("next_keeper");
  engine.DontDestroyOnLoad(next);
  engine.scenes().LoadSceneAsync("menu");
  engine.Frame(1.0 / 60.0);
  EXPECT_EQ(engine.Find("next_keeper"), next);
}

TEST(Scenes, AsyncLoadReportsProgressThenDone) {
  Engine engine;
  UseTinyScenes(engine);
  auto op = engine.scenes().LoadSceneAsync("a");
  EXPECT_GE(op->progress, 0.0f);
  // The parse runs on a worker thread: give it real time (the subject here), bounded.
  for (int i = 0; i < 5000 && !op->done; ++i) {
    engine.Frame(1.0 / 60.0);
    if (!op->done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(op->done);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(engine.scenes().current_scene_name(), "a");
}

// A load started early (the first scene, parsed while the window opens) is completed on
// demand before any frame; a second request before then supersedes it, and a parse that fails
// fails the completion and the run.
TEST(Scenes, CompleteLoadFinishesTheLatestLoadBeforeAnyFrame) {
  struct BrokenSource : TinySource {
    using TinySource::TinySource;
    // The comma expression first fills in the error, then yields false as the result.
    bool Parse(std::string& error) override { return error = "a scene file", false; }
  };
  Engine engine;
  engine.scenes().set_source_factory(
      [](const std::string& name, std::string&) -> std::unique_ptr<SceneSource> {
        if (name == "broken") return std::make_unique<BrokenSource>(name);
        return std::make_unique<TinySource>(name);
      });
  EXPECT_FALSE(engine.scenes().CompleteLoad());  // nothing in progress

  auto first = engine.scenes().LoadSceneAsync("menu");
  auto second = engine.scenes().LoadSceneAsync("race");
  EXPECT_TRUE(engine.scenes().CompleteLoad());
  // A superseded load is reported as failed instead of staying open, so whoever holds its
  // operation can stop waiting.
  EXPECT_TRUE(first->failed);
  EXPECT_TRUE(second->done);
  EXPECT_FALSE(engine.scenes().loading());
  EXPECT_EQ(engine.scenes().current_scene_name(), "race");
  EXPECT_NE(engine.Find("race_root"), nullptr);
  EXPECT_EQ(engine.Find("menu_root"), nullptr);
  EXPECT_FALSE(engine.quit_requested());

  log::SetStderrEnabled(false);
  engine.scenes().LoadSceneAsync("broken");
  EXPECT_FALSE(engine.scenes().CompleteLoad());
  log::SetStderrEnabled(true);
  EXPECT_TRUE(engine.quit_requested());
  EXPECT_EQ(engine.exit_code(), 1);
  // The failed load asks the run to end with code 1 but leaves the scene that was current in
  // place.
  EXPECT_EQ(engine.scenes().current_scene_name(), "race");
}

TEST(Scenes, UnloadingTheCurrentSceneFreesItsObjectsButKeepsItsNameForAReload) {
  Engine engine;
  UseTinyScenes(engine);
  engine.scenes().set_deterministic(true);
  ASSERT_TRUE(engine.scenes().LoadScene("race"));
  auto op = engine.scenes().UnloadSceneAsync("race");
  engine.Frame(1.0 / 60.0);
  EXPECT_TRUE(op->done);
  EXPECT_EQ(engine.Find("race_root"), nullptr);
  EXPECT_EQ(engine.scenes().current_scene_name(), "race");
  // Unloading it again is harmless; loading it by name brings it back.
  engine.scenes().UnloadSceneAsync("race");
  // Both requests are made before the same Frame, so the reload has to win over the unload queued
  // ahead of it.
  engine.scenes().LoadSceneAsync(engine.scenes().current_scene_name());
  engine.Frame(1.0 / 60.0);
  EXPECT_NE(engine.Find("race_root"), nullptr);
}

TEST(FindByPath, FollowsActiveObjectsFromAnyDepth) {
  Engine engine;
  GameObject* canvas = engine.CreateObject("canvas");
  GameObject* panel = engine.CreateObject("race_panel_3", canvas);
  GameObject* lock = engine.CreateObject("unlock Image", panel);
  GameObject* text = engine.CreateObject("unlockxp Text", lock);
  // Without a leading slash a path may begin at any depth, here below canvas; a leading slash ties
  // its first name to a root.
  EXPECT_EQ(engine.Find("race_panel_3/unlock Image/unlockxp Text"), text);
  EXPECT_EQ(engine.Find("/canvas/race_panel_3"), panel);
  EXPECT_EQ(engine.Find("/race_panel_3"), nullptr);  // not a root
  // One inactive object on the way is enough: the lookup now fails for lock itself and for the
  // text beneath it.
  lock->SetActive(false);
  EXPECT_EQ(engine.Find("race_panel_3/unlock Image/unlockxp Text"), nullptr);
  EXPECT_EQ(engine.Find("race_panel_3/unlock Image"), nullptr);
}

}  // namespace
}  // namespace engine::testing
