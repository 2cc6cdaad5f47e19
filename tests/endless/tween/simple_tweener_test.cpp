/*
 * Steps an engine with chosen frame lengths and checks what SimpleTweener does to values,
 * callbacks and its own list. AddTween reads the start through a getter, writes it through a
 * setter and returns a handle for chaining easing, delay, clock and callback; the runner then
 * advances its tweens in creation order during each frame. Much of the coverage is about
 * lifetimes: targets, tweens and the runner itself disappear between frames or in the middle of a
 * pass. The lambdas hold references to test locals, which must outlive the frames stepped.
 */
#include "endless/tween/simple_tweener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "endless/tween/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace SimpleTween {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// A component whose field tweens drive through a raw pointer, as scene code does: a call
// after its destruction is a use after free that AddressSanitizer reports.
class Probe : public engine::Component {
  ENGINE_COMPONENT(Probe)
 public:
  float value = 0;
};
void Probe::Reflect(engine::TypeBuilder<Probe>&) {}

class SimpleTweenerTest : public ::testing::Test {
 protected:
  SimpleTweenerTest() {
    RegisterComponents();
    engine::Registry::Global().Add<Probe>();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    target_ = engine_.CreateObject("target");
  }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) engine_.Frame(dt);
  }
  // A tween of probe->value bound to `target`, counting its setter calls.
  TweenPtr ProbeTween(TweenTarget target, Probe* probe, int* sets, float duration) {
    // AddTween calls the setter once with the start value, so the counter already stands at 1
    // before any frame has run.
    return SimpleTweener::AddTween<float>(
        target, [probe] { return probe->value; },
        [probe, sets](float v) {
          probe->value = v;
          ++*sets;
        },
        1.0f, duration);
  }
  // The tween is bound to the fixture's lasting target while the value is a test local captured by
  // reference, so the float must live as long as frames are run.
  TweenPtr FloatTween(float& value, float end, float duration) {
    return SimpleTweener::AddTween<float>(
        target_, [&value] { return value; }, [&value](float v) { value = v; }, end, duration);
  }

  engine::Engine engine_;
  engine::GameObject* target_ = nullptr;
};

TEST_F(SimpleTweenerTest, TheFirstTweenCreatesTheRunnerObject) {
  EXPECT_EQ(SimpleTweener::instance, nullptr);
  EXPECT_EQ(engine_.Find("TweenHandler"), nullptr);
  float value = 0;
  FloatTween(value, 1, 1);
  ASSERT_NE(SimpleTweener::instance, nullptr);
  EXPECT_EQ(SimpleTweener::instance->game_object(), engine_.Find("TweenHandler"));
  SimpleTweener* runner = SimpleTweener::instance;
  FloatTween(value, 2, 1);
  EXPECT_EQ(SimpleTweener::instance, runner);  // one runner for every tween
  // A second tween of the same value does not replace the first; both stay in the list.
  EXPECT_EQ(runner->tweens.size(), 2u);
}

TEST_F(SimpleTweenerTest, ARunnerDestroyedWithItsObjectIsMadeAgainByTheNextTween) {
  float value = 0;
  FloatTween(value, 1, 1);
  engine_.Destroy(SimpleTweener::instance->game_object());
  FloatTween(value, 5, 1);  // same frame: the dying runner is not used
  SimpleTweener* fresh = SimpleTweener::instance;
  Frames(1);
  // The old runner is freed at the end of this frame, and its destruction must not clear the
  // pointer that now names its successor.
  EXPECT_EQ(SimpleTweener::instance, fresh);
  ASSERT_NE(fresh, nullptr);
  // The first tween went away with the old runner; it is not carried over.
  EXPECT_EQ(fresh->tweens.size(), 1u);
  engine_.Destroy(fresh->game_object());
  Frames(1);
  EXPECT_EQ(SimpleTweener::instance, nullptr);
  FloatTween(value, 1, 1);
  EXPECT_NE(SimpleTweener::instance, nullptr);
}

TEST_F(SimpleTweenerTest, LinearFloatAtSixtyFramesASecondEndsExactlyOnTheEndValue) {
  float value = 0;
  int completed = 0;
  FloatTween(value, 10, 1.0f)->Ease(Easing::EaseLinear)->OnCompleted([&] { ++completed; });
  Frames(1);
  EXPECT_NEAR(value, 10.0f / 60.0f, 1e-4f);
  int frames = 1;
  // The limit of 100 frames keeps a tween that never completes from hanging the test.
  while (completed == 0 && frames < 100) {
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(completed, 1);
  // Sixty rounded steps of 1/60 may add up to slightly less than one second, so one extra frame is
  // allowed.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 61);
  // Exact equality holds because the last update lands on the end value instead of a rounded
  // interpolation.
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 0);
  Frames(5);
  EXPECT_EQ(completed, 1);  // a completed tween is gone: its callback runs once
}

TEST_F(SimpleTweenerTest, ZeroDurationCompletesAtTheFirstUpdate) {
  float value = 3;
  bool done = false;
  FloatTween(value, 8, 0.0f)->OnCompleted([&] { done = true; });
  // Even with no duration, creation writes just the start value; the end waits for an update.
  EXPECT_EQ(value, 3.0f);
  Frames(1, 0.01);
  EXPECT_TRUE(done);
  EXPECT_EQ(value, 8.0f);
}

TEST_F(SimpleTweenerTest, StartValueIsReadOnceThroughTheGetter) {
  int reads = 0;
  float value = 4;
  SimpleTweener::AddTween<float>(
      target_,
      [&] {
        ++reads;
        return value;
      },
      [&](float v) { value = v; }, 0.0f, 1.0f);
  Frames(10);
  // The setter changes what the getter would return, so reading again each frame would keep moving
  // the start.
  EXPECT_EQ(reads, 1);
  EXPECT_LT(value, 4.0f);
}

TEST_F(SimpleTweenerTest, IntegerCountUpShowsTruncatedValuesAndTheEndOnlyOnCompletion) {
  int32_t shown = -1;
  std::vector<int32_t> seen;
  bool done = false;
  SimpleTweener::AddTween<int32_t>(
      target_, [] { return 0; },
      [&](int32_t v) {
        shown = v;
        seen.push_back(v);
      },
      3, 1.0f)
      ->Ease(Easing::EaseLinear)
      ->OnCompleted([&] { done = true; });
  EXPECT_EQ(shown, 0);
  // 0.1 s frames over a second: 0.3 0.6 0.9 | 1.2 1.5 1.8 | 2.1 2.4 2.7 | 3.0
  while (!done && seen.size() < 20) Frames(1, 0.1);
  // The leading 0 is written at creation. The other ten are three times the elapsed time with the
  // fraction cut off: 0.4 s gives 1.2 and shows 1, and 3 appears in the completing frame alone.
  const std::vector<int32_t> expected = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3};
  EXPECT_EQ(seen, expected);
}

TEST_F(SimpleTweenerTest, KickedScaleReachesItsPeakAtThirtyPercentAndEndsAtTheStart) {
  engine::Vec3 scale(1);
  std::vector<engine::Vec3> seen;
  SimpleTweener::AddTween<engine::Vec3>(
      target_, [&] { return scale; },
      [&](engine::Vec3 s) {
        scale = s;
        seen.push_back(s);
      },
      scale * 1.5f, 1.0f)
      ->Ease(Easing::EaseKick);
  // Three frames of 0.1 s reach 30 % of the duration, where the kick is at 1 and the scale at its
  // full 1.5.
  Frames(3, 0.1);
  EXPECT_NEAR(scale.x, 1.5f, 1e-5f);
  EXPECT_NEAR(scale.z, 1.5f, 1e-5f);
  Frames(10, 0.1);
  // The kick curve ends at 0, so completion puts the scale back to its start of 1 and not to the
  // end value.
  EXPECT_NEAR(scale.y, 1.0f, 1e-6f);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 0);
}

TEST_F(SimpleTweenerTest, TimeScaleZeroFreezesGameTimeTweensButNotRealTimeOnes) {
  float game = 0, real = 0;
  bool game_done = false, real_done = false;
  FloatTween(game, 1, 0.5f)->OnCompleted([&] { game_done = true; });
  FloatTween(real, 1, 0.5f)->UseRealTime(true)->OnCompleted([&] { real_done = true; });
  // Six frames are 0.1 s, a fifth of the way for both tweens.
  Frames(6);
  const float game_at_pause = game;
  EXPECT_GT(game_at_pause, 0.0f);
  engine_.time().set_time_scale(0);
  // A full real second passes, twice what the real-time tween needs, while the other gets no time
  // at all.
  Frames(60);
  EXPECT_EQ(game, game_at_pause);
  EXPECT_FALSE(game_done);
  EXPECT_TRUE(real_done);
  EXPECT_EQ(real, 1.0f);
  engine_.time().set_time_scale(1);
  // Another 0.5 s of game time covers the 0.4 s that were left at the pause.
  Frames(30);
  EXPECT_TRUE(game_done);
}

TEST_F(SimpleTweenerTest, DelayWaitsOnTheTweensOwnClock) {
  float game = 0, real = 0;
  FloatTween(game, 1, 1)->Delay(0.5f);
  // The clock is chosen after the delay is set, yet the delay must follow it.
  FloatTween(real, 1, 1)->Delay(0.5f)->UseRealTime(true);
  engine_.time().set_time_scale(0);
  // Forty frames are about 0.67 s of real time, past the 0.5 s delay, and no game time.
  Frames(40);
  EXPECT_EQ(game, 0.0f);
  EXPECT_GT(real, 0.0f);
  engine_.time().set_time_scale(1);
  Frames(30);
  EXPECT_EQ(game, 0.0f);  // half a second of game time is just the delay
  Frames(1);
  EXPECT_GT(game, 0.0f);
}

TEST_F(SimpleTweenerTest, CallbacksRunInCreationOrderAndTheirNewTweensRunInTheSamePass) {
  std::vector<std::string> order;
  float a = 0, b = 0, c = 0, chained = 0;
  FloatTween(a, 1, 0.1f)->OnCompleted([&] {
    order.push_back("a");
    FloatTween(chained, 1, 1.0f)->Ease(Easing::EaseLinear)->OnCompleted([&] {
      order.push_back("chained");
    });
  });
  // The shortest of the three, yet its callback comes second: the order follows creation and not
  // duration, as a single 0.1 s frame completes them all.
  FloatTween(b, 1, 0.05f)->OnCompleted([&] { order.push_back("b"); });
  FloatTween(c, 1, 0.1f)->OnCompleted([&] { order.push_back("c"); });
  Frames(1, 0.1);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  // The tween the callback added was advanced in the same pass, by the whole frame.
  EXPECT_NEAR(chained, 0.1f, 1e-5f);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 1);
  Frames(9, 0.1);
  EXPECT_EQ(order.back(), "chained");
}

TEST_F(SimpleTweenerTest, ATweenThatRestartsItselfFromItsCallbackCannotHoldAFrameUp) {
  // A pulse that starts again on completion, in a frame longer than the pulse (a stall):
  // each restart completes in the same pass, so only the chain bound ends the frame.
  float scale = 1;
  int pulses = 0;
  std::function<void()> pulse = [&] {
    ++pulses;
    FloatTween(scale, pulses % 2 ? 1.5f : 1.0f, 0.1f)->OnCompleted(pulse);
  };
  FloatTween(scale, 1.5f, 0.1f)->OnCompleted(pulse);
  // A third of a second outlasts each 0.1 s pulse, so every restarted link is able to finish
  // within this pass.
  Frames(1, 1.0 / 3.0);
  // The original tween completes once, followed by kMaxChainPerPass restarted ones.
  EXPECT_EQ(pulses, static_cast<int>(SimpleTweener::kMaxChainPerPass) + 1);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 1);  // the next link waits for a frame
  // A sixtieth of a second is shorter than a pulse, so the waiting link advances without
  // completing.
  Frames(1, 1.0 / 60.0);
  EXPECT_EQ(pulses, static_cast<int>(SimpleTweener::kMaxChainPerPass) + 1);  // a short frame
  Frames(10, 1.0 / 60.0);
  EXPECT_GT(pulses, static_cast<int>(SimpleTweener::kMaxChainPerPass) + 1);  // still pulsing
}

TEST_F(SimpleTweenerTest, RemovedTweensStopWhereTheyAreAndNeverCallBack) {
  float value = 0;
  bool done = false;
  TweenPtr tween = FloatTween(value, 1, 0.5f)->OnCompleted([&] { done = true; });
  Frames(10);
  const float at_removal = value;
  SimpleTweener::RemoveTween(tween);
  // Outside a pass, removal takes the tween off the list at once.
  EXPECT_TRUE(SimpleTweener::instance->tweens.empty());
  Frames(60);
  EXPECT_FALSE(done);
  EXPECT_EQ(value, at_removal);
  // Removing it again, a tween that completed, or null changes nothing.
  SimpleTweener::RemoveTween(tween);
  SimpleTweener::RemoveTween(nullptr);
  float other = 0;
  TweenPtr finished = FloatTween(other, 1, 0.01f);
  TweenPtr running = FloatTween(other, 2, 5.0f);
  Frames(1);
  SimpleTweener::RemoveTween(finished);
  EXPECT_EQ(SimpleTweener::instance->tweens.size(), 1u);
  // Removing a handle that has already finished must not take its neighbour instead.
  EXPECT_EQ(SimpleTweener::instance->tweens.front(), running);
}

TEST_F(SimpleTweenerTest, RemovingWithoutARunnerDoesNothing) {
  float value = 0;
  TweenPtr tween = FloatTween(value, 1, 1);
  engine_.Destroy(SimpleTweener::instance->game_object());
  Frames(1);
  ASSERT_EQ(SimpleTweener::instance, nullptr);
  // The handle outlives the runner. Removing it must not create a new runner just to search an
  // empty list.
  SimpleTweener::RemoveTween(tween);
  EXPECT_EQ(SimpleTweener::instance, nullptr);
}

TEST_F(SimpleTweenerTest, ACallbackMayRemoveTweensBeforeAndAfterItInTheList) {
  float first = 0, trigger = 0, last = 0;
  bool first_done = false, last_done = false;
  TweenPtr earlier = FloatTween(first, 1, 0.5f)->OnCompleted([&] { first_done = true; });
  // Declared before the trigger so the callback can capture it by reference; it is assigned
  // afterwards, before the first frame runs.
  TweenPtr later;
  FloatTween(trigger, 1, 0.01f)->OnCompleted([&] {
    SimpleTweener::RemoveTween(earlier);
    SimpleTweener::RemoveTween(later);
  });
  later = FloatTween(last, 1, 0.5f)->OnCompleted([&] { last_done = true; });
  // One frame outlasts the trigger's 0.01 s, so both removals happen while the list is being
  // walked.
  Frames(1);
  EXPECT_GT(first, 0.0f);  // advanced before the removal
  EXPECT_EQ(last, 0.0f);   // removed before its turn: not advanced
  EXPECT_TRUE(SimpleTweener::instance->tweens.empty());
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 0);
  Frames(60);
  EXPECT_FALSE(first_done);
  EXPECT_FALSE(last_done);
}

TEST_F(SimpleTweenerTest, ASetterThatRemovesItsOwnTweenStopsItsCompletion) {
  bool done = false;
  TweenPtr tween;
  tween = SimpleTweener::AddTween<float>(
      target_, [] { return 0.0f; },
      [&](float v) {
        // The setter also runs inside AddTween with 0, when the handle is still null; the test on
        // v holds the removal back until the final value.
        if (v >= 1.0f) SimpleTweener::RemoveTween(tween);
      },
      1.0f, 0.01f);
  tween->OnCompleted([&] { done = true; });
  Frames(1);
  EXPECT_FALSE(done);
  EXPECT_TRUE(SimpleTweener::instance->tweens.empty());
}

TEST_F(SimpleTweenerTest, ACallbackMayReplaceItself) {
  int calls = 0;
  TweenPtr tween;
  float value = 0;
  tween = FloatTween(value, 1, 0.01f)->OnCompleted([&] {
    ++calls;
    tween->OnCompleted([&] { calls += 10; });  // destroys the running function's original
  });
  Frames(3);
  // The replacement does not run for the completion already under way, which would have made this
  // 11.
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(tween->Callback());
}

TEST_F(SimpleTweenerTest, EveryValueTypeIsTweenedAndOthersAreRefused) {
  engine::Vec2 v2(0);
  engine::Color colour(0);
  SimpleTweener::AddTween<engine::Vec2>(
      target_, [&] { return v2; }, [&](engine::Vec2 v) { v2 = v; }, engine::Vec2(2, 4), 0.1f);
  SimpleTweener::AddTween<engine::Color>(
      target_, [&] { return colour; }, [&](engine::Color c) { colour = c; },
      engine::Color(1, 1, 1, 1), 0.1f);
  Frames(10);
  EXPECT_EQ(v2, engine::Vec2(2, 4));
  EXPECT_EQ(colour, engine::Color(1, 1, 1, 1));

  TweenPtr refused = SimpleTweener::AddTween<double>(
      target_, [] { return 0.0; }, [](double) {}, 1.0, 1);
  // An unsupported type yields null, so nothing can be chained onto the result, unlike the tween
  // for a dead target.
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(engine::log::CaptureContains("Tween type not supported double"));
  EXPECT_EQ(SimpleTweener::instance->tweens.size(), 0u);
}

TEST_F(SimpleTweenerTest, ActiveTweensCountsWhatIsLeftAfterAnUpdate) {
  float a = 0, b = 0;
  FloatTween(a, 1, 0.05f);
  FloatTween(b, 1, 1.0f);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 0);  // counted by the update
  Frames(1);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 2);
  // Four frames in total are about 0.067 s, enough for the 0.05 s tween alone.
  Frames(3);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 1);
  // The same count has to be readable by member name through reflection.
  engine::Value count;
  ASSERT_TRUE(
      SimpleTweener::instance->type().ReadMember(*SimpleTweener::instance, "activeTweens", count));
  EXPECT_EQ(count, engine::Value(1));
}

TEST_F(SimpleTweenerTest, ATweenOfAnObjectDestroyedInAnEarlierFrameStopsWithoutACall) {
  engine::GameObject* craft = engine_.CreateObject("craft");
  Probe* probe = craft->AddComponent<Probe>();
  int sets = 0;
  bool done = false;
  TweenPtr tween = ProbeTween(craft, probe, &sets, 0.5f)->OnCompleted([&] { done = true; });
  EXPECT_EQ(sets, 1);  // the start value
  Frames(2);
  EXPECT_EQ(sets, 3);
  engine_.Destroy(craft);
  Frames(60);  // freed at the end of the first of these
  // In the first of those frames the craft is marked destroyed but not yet freed, and the setter
  // must already be left alone.
  EXPECT_EQ(sets, 3);
  EXPECT_FALSE(done);
  EXPECT_TRUE(SimpleTweener::instance->tweens.empty());
  SimpleTweener::RemoveTween(tween);  // still a valid handle
}

TEST_F(SimpleTweenerTest, ATweenWhoseTargetDiesEarlierInTheSamePassIsNotCalled) {
  engine::GameObject* block = engine_.CreateObject("block");
  engine::GameObject* child = engine_.CreateObject("pickup", block);
  Probe* probe = child->AddComponent<Probe>();
  int sets = 0;
  bool done = false;
  float trigger = 0;
  // The first tween completes in this frame and destroys the parent of the second's target.
  FloatTween(trigger, 1, 0.01f)->OnCompleted([&] { engine_.Destroy(block); });
  // Bound to a component on a child of the block, so the tween has to notice that an ancestor was
  // destroyed. At 0.01 s it would otherwise complete in this very frame.
  ProbeTween(probe, probe, &sets, 0.01f)->OnCompleted([&] { done = true; });
  Frames(1);
  // The single call is the start value written at creation.
  EXPECT_EQ(sets, 1);
  EXPECT_FALSE(done);
  EXPECT_EQ(SimpleTweener::instance->activeTweens, 0);
  // The probe's memory is gone during these frames, so a late call would write to freed memory.
  Frames(2);
  EXPECT_EQ(sets, 1);
}

TEST_F(SimpleTweenerTest, ASetterThatDestroysItsTargetSkipsTheCallback) {
  engine::GameObject* popup = engine_.CreateObject("popup");
  bool done = false;
  SimpleTweener::AddTween<float>(
      popup, [] { return 0.0f; },
      [&](float v) {
        // The start value of 0 leaves the popup alone; the completing update destroys it, so the
        // target has to be checked again between setter and callback.
        if (v >= 1.0f) engine_.Destroy(popup);
      },
      1.0f, 0.01f)
      ->OnCompleted([&] { done = true; });
  Frames(2);
  EXPECT_FALSE(done);
}

TEST_F(SimpleTweenerTest, AComponentTargetStopsWhenTheComponentIsDestroyedAlone) {
  engine::GameObject* hud = engine_.CreateObject("hud");
  Probe* probe = hud->AddComponent<Probe>();
  int sets = 0;
  // The target is the component itself, not the object that holds it.
  ProbeTween(probe, probe, &sets, 1.0f);
  Frames(1);
  engine_.Destroy(probe);
  Frames(3);
  // One call at creation and one in the first frame; none after the component was destroyed.
  EXPECT_EQ(sets, 2);
  EXPECT_TRUE(SimpleTweener::instance->tweens.empty());
  EXPECT_NE(engine_.Find("hud"), nullptr);
}

TEST_F(SimpleTweenerTest, ATargetAlreadyDestroyedGetsAnInertTween) {
  engine::GameObject* gone = engine_.CreateObject("gone");
  engine_.Destroy(gone);
  int reads = 0, sets = 0;
  bool done = false;
  TweenPtr tween = SimpleTweener::AddTween<float>(
      gone,
      [&] {
        ++reads;
        return 0.0f;
      },
      [&](float) { ++sets; }, 1.0f, 0.01f);
  // The caller gets a real handle even though nothing will run, so the usual chain of calls needs
  // no null check.
  ASSERT_NE(tween, nullptr);
  tween->OnCompleted([&] { done = true; })->Delay(0);  // chaining still works
  Frames(3);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(sets, 0);
  EXPECT_FALSE(done);
  EXPECT_EQ(SimpleTweener::instance, nullptr);  // nothing was made for it
}

TEST_F(SimpleTweenerTest, EachEngineRunsItsOwnTweens) {
  engine::Engine other;
  engine::GameObject* there = other.CreateObject("there");
  float here_value = 0, there_value = 0;
  FloatTween(here_value, 1, 1);
  SimpleTweener::AddTween<float>(
      there, [&] { return there_value; }, [&](float v) { there_value = v; }, 1.0f, 1.0f);
  // Only the fixture's engine is stepped, so the tween bound to an object of the other one must
  // not move.
  Frames(10);
  EXPECT_GT(here_value, 0.0f);
  EXPECT_EQ(there_value, 0.0f);
  other.Frame(kFrame);
  EXPECT_GT(there_value, 0.0f);
  // The runner is looked up per engine, so the two lists stay apart.
  EXPECT_NE(&SimpleTweener::Of(engine_), &SimpleTweener::Of(other));
}

}  // namespace
}  // namespace SimpleTween
