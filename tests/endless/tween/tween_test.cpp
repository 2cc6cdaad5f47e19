/*
 * Drives tweens by hand, with no scene or clock, so each step is an exact number. A typed tween
 * hands its values to a setter lambda; SetValue feeds it a blend directly, while Advance first
 * uses up the delay, then moves t and the value with it. The tests read the result from the
 * captured locals or from the tween's own fields.
 */
#include "endless/tween/tween.h"

#include <gtest/gtest.h>

#include <vector>

namespace SimpleTween {
namespace {

TEST(Tween, TypedTweensSetTheirStartValueWhenCreated) {
  float f = -1;
  engine::Vec3 v(-1);
  engine::Color c(-1);
  int i = -1;
  // The lambdas write to locals that start at -1, so the start values can only appear there if the
  // constructor itself calls the setter; nothing advances these tweens.
  TweenFloat tf([&](float x) { f = x; }, 2.5f, 10.0f, 1.0f);
  TweenVector3 tv([&](engine::Vec3 x) { v = x; }, engine::Vec3(1, 2, 3), engine::Vec3(0), 1.0f);
  TweenColor tc([&](engine::Color x) { c = x; }, engine::Color(0.1f, 0.2f, 0.3f, 0.4f),
                engine::Color(1), 1.0f);
  TweenInt ti([&](int32_t x) { i = x; }, 7, 0, 1.0f);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(v, engine::Vec3(1, 2, 3));
  EXPECT_EQ(c, engine::Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(i, 7);
}

TEST(Tween, DefaultsAreOneSecondEaseOutNoDelayGameTime) {
  TweenFloat tween([](float) {}, 0, 1, 1.0f);
  EXPECT_EQ(tween.duration, 1.0f);
  EXPECT_EQ(tween.ease, Easing::EaseOut);
  EXPECT_EQ(tween.delay, 0.0f);
  EXPECT_FALSE(tween.useRealTime);
  EXPECT_FALSE(tween.Callback());
  EXPECT_FALSE(tween.IsComplete());
}

TEST(Tween, ShortDurationsAreRaisedToTheMinimum) {
  // Zero, negative and too short durations all end at kMinDuration. 0.02 below is kept as given,
  // so the minimum lies above 0.005 and no higher than 0.02.
  for (float d : {0.0f, -3.0f, 0.005f}) {
    TweenFloat tween([](float) {}, 0, 1, d);
    EXPECT_EQ(tween.duration, kMinDuration) << d;
  }
  TweenFloat longer([](float) {}, 0, 1, 0.02f);
  EXPECT_EQ(longer.duration, 0.02f);
}

TEST(Tween, BlendsEveryComponent) {
  engine::Color c;
  TweenColor tween([&](engine::Color x) { c = x; }, engine::Color(0, 1, 0.5f, 0),
                   engine::Color(1, 0, 0.5f, 1), 1.0f);
  // SetValue takes a finished blend: the tween has its default EaseOut, yet 0.25 arrives uneased.
  // Red goes 0 to 0.25 and green, running down from 1, to 0.75.
  tween.SetValue(0.25f);
  EXPECT_NEAR(c.r, 0.25f, 1e-6f);
  EXPECT_NEAR(c.g, 0.75f, 1e-6f);
  EXPECT_NEAR(c.b, 0.5f, 1e-6f);
  EXPECT_NEAR(c.a, 0.25f, 1e-6f);
  engine::Vec2 v;
  TweenVector2 slide([&](engine::Vec2 x) { v = x; }, engine::Vec2(0, -30), engine::Vec2(0, 0), 1);
  slide.SetValue(0.5f);
  EXPECT_EQ(v, engine::Vec2(0, -15));
}

struct IntCase {
  int32_t start, end;
  float blend;
  int32_t expected;
};

TEST(Tween, IntegersTruncateTowardZero) {
  // Rounding down and truncating differ only below zero: 0 to -3 at 0.5 is -1.5 and must give -1,
  // not -2. Falling from 10 to 0 at 0.05 gives 9.5, hence 9.
  const std::vector<IntCase> cases = {
      {0, 3, 0.0f, 0},    {0, 3, 0.33f, 0},  {0, 3, 0.34f, 1}, {0, 3, 0.66f, 1},
      {0, 3, 0.67f, 2},   {0, 3, 0.99f, 2},  {0, 3, 1.0f, 3},  {0, -3, 0.5f, -1},
      {0, -3, 0.99f, -2}, {10, 0, 0.05f, 9}, {5, 5, 0.5f, 5},  {0, 100, 1.0f, 100},
  };
  for (const IntCase& c : cases) {
    // A value that no case expects, so a setter that is not called shows up as a failure.
    int32_t out = 12345;
    TweenInt tween([&](int32_t x) { out = x; }, c.start, c.end, 1.0f);
    tween.SetValue(c.blend);
    EXPECT_EQ(out, c.expected) << c.start << "->" << c.end << " at " << c.blend;
  }
}

struct DelayCase {
  float delay;
  float frame;
  int frames;
  float expected_t;
};

TEST(Tween, DelayIsConsumedBeforeProgressWithoutCarryingTheRemainder) {
  const std::vector<DelayCase> cases = {
      {0.2f, 0.25f, 1, 0.0f},   // the first frame only consumes the delay (-0.05 left)
      {0.2f, 0.25f, 2, 0.25f},  // progress starts with the second
      {0.5f, 0.25f, 2, 0.0f},   // exactly used up: still waiting this frame
      {0.5f, 0.25f, 3, 0.25f},  {0.0f, 0.25f, 1, 0.25f},  // no delay: progress from the first frame
      {-1.0f, 0.25f, 1, 0.25f},                           // a negative delay does not wait
  };
  for (const DelayCase& c : cases) {
    // With a duration of 1 s, t equals the seconds of progress, so one 0.25 s frame after the
    // delay adds 0.25.
    TweenFloat tween([](float) {}, 0, 1, 1.0f);
    tween.ease = Easing::EaseLinear;
    tween.delay = c.delay;
    for (int i = 0; i < c.frames; ++i) tween.Advance(c.frame, c.frame);
    EXPECT_NEAR(tween.t, c.expected_t, 1e-6f) << "delay " << c.delay << ", " << c.frames;
  }
  TweenFloat tween([](float) {}, 0, 1, 1.0f);
  tween.delay = 0.2f;
  tween.Advance(0.25f, 0.25f);
  // The overshoot stays in the delay field (0.2 - 0.25) and is not credited to t.
  EXPECT_NEAR(tween.delay, -0.05f, 1e-6f);
}

TEST(Tween, RealTimeTweensAdvanceByTheUnscaledStep) {
  TweenFloat game([](float) {}, 0, 1, 1.0f);
  TweenFloat real([](float) {}, 0, 1, 1.0f);
  real.useRealTime = true;
  // The first argument is the scaled game step, the second the real one; 0 and 0.1 are what a
  // frame passes while game time stands still.
  game.Advance(0.0f, 0.1f);
  real.Advance(0.0f, 0.1f);
  EXPECT_EQ(game.t, 0.0f);
  EXPECT_NEAR(real.t, 0.1f, 1e-6f);
}

TEST(Tween, SettingsChainOnTheSameTween) {
  auto tween = std::make_shared<TweenFloat>([](float) {}, 0.0f, 1.0f, 1.0f);
  int calls = 0;
  TweenPtr same =
      tween->Delay(0.5f)->Ease(Easing::EaseKick)->UseRealTime(true)->OnCompleted([&] { ++calls; });
  EXPECT_EQ(same.get(), tween.get());
  EXPECT_EQ(tween->delay, 0.5f);
  EXPECT_EQ(tween->ease, Easing::EaseKick);
  EXPECT_TRUE(tween->useRealTime);
  ASSERT_TRUE(tween->Callback());
  // The first pair of parentheses fetches the stored function, the second runs it.
  tween->Callback()();
  EXPECT_EQ(calls, 1);
  tween->OnCompleted(nullptr);  // replaces, and an empty callback clears it
  EXPECT_FALSE(tween->Callback());
}

TEST(Tween, ProgressIsClampedSoTheLastValueIsTheEnd) {
  float value = 0;
  TweenFloat tween([&](float x) { value = x; }, 0, 10, 1.0f);
  // Five seconds on a one second tween would overshoot to 50; t stops at 1 and the setter receives
  // exactly 10.
  tween.Advance(5.0f, 5.0f);
  EXPECT_EQ(tween.t, 1.0f);
  EXPECT_TRUE(tween.IsComplete());
  EXPECT_EQ(value, 10.0f);
  tween.Advance(-3.0f, -3.0f);  // a negative step cannot take progress below 0
  EXPECT_EQ(tween.t, 0.0f);
}

}  // namespace
}  // namespace SimpleTween
