/*
 * Exercises calling component operations by name, at once or after a delay in game time, plus the
 * hook flags of registered types and work posted from another thread. The fixture puts a Recorder,
 * a Listener and a Quiet on one object, and tests compare the count a send returns with the
 * counters those components keep. Delayed calls advance as a test runs frames, so frame counts are
 * chosen around the due times. Captured log lines tell a logged refusal from a silent miss.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "recorder.h"

namespace engine::testing {
namespace {

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestComponents();
    log::SetStderrEnabled(false);
    // Some tests expect an exact number of captured lines, so output left by earlier tests must go
    // first.
    log::ClearCapture();
    target = engine.CreateObject("target");
    recorder = target->AddComponent<Recorder>();
    listener = target->AddComponent<Listener>();
    target->AddComponent<Quiet>();
  }
  void TearDown() override { log::SetStderrEnabled(true); }
  Engine engine;
  GameObject* target = nullptr;
  Recorder* recorder = nullptr;
  Listener* listener = nullptr;
};

TEST_F(Messages, ReachesEveryComponentThatHasTheOperation) {
  // Three components are attached, but the count is 2 because Quiet does not answer.
  EXPECT_EQ(engine.SendMessage(target, "Ping"), 2);
  EXPECT_EQ(recorder->hits, 1);
  EXPECT_EQ(listener->pings, 1);
}

TEST_F(Messages, ToAMissingObjectIsSkipped) {
  EXPECT_EQ(engine.SendMessageTo("nobody", "Ping"), 0);
  EXPECT_EQ(engine.SendMessage(nullptr, "Ping"), 0);
  EXPECT_EQ(recorder->hits, 0);
}

TEST_F(Messages, FindsTheTargetByNameAmongActiveObjectsOnly) {
  target->SetActive(false);
  EXPECT_EQ(engine.SendMessageTo("target", "Ping"), 0);
  // An object already found may still be messaged while inactive.
  EXPECT_EQ(engine.SendMessage(target, "Ping"), 2);
}

TEST_F(Messages, CarriesEachArgumentKind) {
  engine.SendMessage(target, "TakeInt", Value(7));
  engine.SendMessage(target, "TakeFloat", Value(2));  // an int widens to a float parameter
  engine.SendMessage(target, "TakeString", Value("hi"));
  engine.SendMessage(target, "TakeTransform", Value(target));
  EXPECT_EQ(recorder->last_int, 7);
  EXPECT_FLOAT_EQ(recorder->last_float, 2.0f);
  EXPECT_EQ(recorder->last_string, "hi");
  EXPECT_EQ(recorder->last_transform, &target->transform());
}

TEST_F(Messages, AnArgumentOfTheWrongKindIsRefusedAndLogged) {
  EXPECT_EQ(engine.SendMessage(target, "TakeInt", Value(1.5)), 0);
  EXPECT_EQ(recorder->hits, 0);
  EXPECT_EQ(log::CapturedLines().size(), 1u);
}

TEST_F(Messages, UnknownMessageReachesNobodyAndIsNotAnError) {
  EXPECT_EQ(engine.SendMessage(target, "NoSuchThing"), 0);
  EXPECT_TRUE(log::CapturedLines().empty());
}

TEST_F(Messages, DelayedCallRunsOnceAtItsGameTime) {
  recorder->Invoke("Ping", 0.5f);
  EXPECT_TRUE(recorder->IsInvoking("Ping"));
  for (int i = 0; i < 29; ++i) engine.Frame(1.0 / 60.0);  // 0.483 s
  EXPECT_EQ(recorder->hits, 0);
  // Thirty frames of 1/60 s add up to about 0.5 s, where rounding could leave the call just short
  // of due; the second frame removes that doubt.
  engine.Frame(1.0 / 60.0);
  engine.Frame(1.0 / 60.0);
  EXPECT_EQ(recorder->hits, 1);
  for (int i = 0; i < 60; ++i) engine.Frame(1.0 / 60.0);
  EXPECT_EQ(recorder->hits, 1);
  EXPECT_FALSE(recorder->IsInvoking("Ping"));
}

TEST_F(Messages, RepeatingCallAndCancel) {
  // Calls fall due at 0.1, 0.2, 0.3, 0.4 and 0.5 s; 31 frames reach about 0.517 s, so five have
  // run and the sixth, at 0.6 s, has not.
  recorder->InvokeRepeating("Ping", 0.1f, 0.1f);
  for (int i = 0; i < 31; ++i) engine.Frame(1.0 / 60.0);  // just past 0.5 s
  EXPECT_EQ(recorder->hits, 5);
  recorder->CancelInvoke("Ping");
  for (int i = 0; i < 60; ++i) engine.Frame(1.0 / 60.0);
  EXPECT_EQ(recorder->hits, 5);
}

TEST_F(Messages, DelayedCallOfAnUnknownOperationIsLoggedNotScheduled) {
  recorder->Invoke("Nope", 0.1f);
  EXPECT_FALSE(recorder->IsInvoking("Nope"));
  EXPECT_TRUE(log::CaptureContains("Invoke: Recorder has no operation \"Nope\""));
}

TEST_F(Messages, DestroyedComponentsDropTheirDelayedCalls) {
  recorder->Invoke("Ping", 0.05f);
  engine.Destroy(target);
  engine.Frame(1.0 / 60.0);
  // The frame above freed the target at about 0.017 s; these ten pass the 0.05 s due time with the
  // component gone.
  for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60.0);  // must not touch freed memory
  EXPECT_EQ(engine.Find("target"), nullptr);
}

TEST(Registry, KnowsWhichHooksATypeOverrides) {
  RegisterTestComponents();
  const ComponentType* quiet = Registry::Global().Find("Quiet");
  const ComponentType* rec = Registry::Global().Find("Recorder");
  ASSERT_TRUE(quiet && rec);
  EXPECT_FALSE(quiet->hooks().update || quiet->hooks().fixed_update || quiet->hooks().late_update);
  EXPECT_TRUE(rec->hooks().update && rec->hooks().fixed_update && rec->hooks().late_update);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST(Dispatcher, WorkPostedFromAnotherThreadRunsOnTheMainThreadInOrder) {
  Engine engine;
  std::vector<int> order;
  std::thread::id main_id = std::this_thread::get_id();
  bool on_main = true;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i)
      engine.Post([&, i] {
        order.push_back(i);
        on_main = on_main && std::this_thread::get_id() == main_id;
      });
  });
  // Joining first means all three posts are queued before the frame, and the main thread can read
  // order without a lock.
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs until a frame
  engine.Frame(1.0 / 60.0);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(on_main);
}

}  // namespace
}  // namespace engine::testing
