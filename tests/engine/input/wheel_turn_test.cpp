#include "engine/input/wheel_turn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::input {
namespace {

const Vec2 kCentre(300, 200);

// A point at `degrees` round the centre, measured clockwise on screen from the right.
Vec2 At(float degrees, float radius = 80) {
  float r = degrees * math::kDegToRad;
  return kCentre + radius * Vec2(std::cos(r), std::sin(r));
}

// Drags from `from` to `to` degrees in steps of at most 30 degrees.
void Sweep(WheelTurn& w, float from, float to, const WheelSettings& s) {
  w.Grab(kCentre, At(from));
  int steps = static_cast<int>(std::ceil(std::fabs(to - from) / 30.0f));
  for (int i = 1; i <= steps; ++i) w.Drag(kCentre, At(from + (to - from) * i / steps), s);
}

TEST(WheelTurn, QuarterTurnClockwiseSteersRight) {
  WheelSettings s{180, 1, 400};
  WheelTurn w;
  // Right of the centre to below it: clockwise on screen (y down).
  w.Grab(kCentre, kCentre + Vec2(80, 0));
  w.Drag(kCentre, kCentre + Vec2(0, 80), s);
  EXPECT_NEAR(w.turn(), 90, 1e-3);
  EXPECT_NEAR(w.X(s), 0.5f, 1e-5);
  s.sensitivity = 1.5f;
  EXPECT_NEAR(w.X(s), 0.75f, 1e-5);
}

TEST(WheelTurn, CountsTheTurnFromWhereTheDragStarted) {
  WheelSettings s{180, 1, 400};
  WheelTurn w;
  Sweep(w, 120, 75, s);  // grabbed low on the left, dragged anticlockwise
  EXPECT_NEAR(w.turn(), -45, 1e-3);
  EXPECT_NEAR(w.X(s), -0.25f, 1e-5);
}

TEST(WheelTurn, AccumulatesAcrossTheSeam) {
  WheelSettings s{720, 1, 400};
  WheelTurn w;
  Sweep(w, 150, 210, s);  // through 180 (the atan2 seam)
  EXPECT_NEAR(w.turn(), 60, 1e-3);
  w.Release();
  WheelTurn full;
  Sweep(full, 170, 170 + 450, s);  // one and a quarter turns clockwise
  EXPECT_NEAR(full.turn(), 450, 1e-2);
  EXPECT_NEAR(full.X(s), 0.625f, 1e-4);
}

TEST(WheelTurn, StopsAtTheLargestTurnAndComesBackAtOnce) {
  WheelSettings s{90, 1, 400};
  WheelTurn w;
  Sweep(w, 0, 180, s);
  EXPECT_NEAR(w.turn(), 90, 1e-3);
  EXPECT_EQ(w.X(s), 1.0f);
  // Turning back responds from the stop, not from the 180 degrees swept.
  w.Drag(kCentre, At(150), s);
  EXPECT_NEAR(w.turn(), 60, 1e-3);
  // Sensitivity past 1 saturates X before the stop.
  s.sensitivity = 2;
  EXPECT_EQ(w.X(s), 1.0f);
}

TEST(WheelTurn, IgnoresPointsAtTheCentre) {
  WheelSettings s{180, 1, 400};
  WheelTurn w;
  w.Grab(kCentre, kCentre + Vec2(1, 1));  // no usable angle yet
  w.Drag(kCentre, At(0), s);
  w.Drag(kCentre, kCentre, s);
  w.Drag(kCentre, At(30), s);
  EXPECT_NEAR(w.turn(), 30, 1e-3);
}

TEST(WheelTurn, SpringsBackAtTheReturnSpeedOnlyWhenReleased) {
  WheelSettings s{180, 1, 400};
  WheelTurn w;
  Sweep(w, 0, 90, s);
  w.Step(0.1f, s);
  EXPECT_NEAR(w.turn(), 90, 1e-3);  // held: no spring
  w.Release();
  w.Step(0.1f, s);
  EXPECT_NEAR(w.turn(), 50, 1e-3);
  w.Step(0.1f, s);
  EXPECT_NEAR(w.turn(), 10, 1e-3);
  w.Step(0.1f, s);
  EXPECT_EQ(w.turn(), 0);  // no overshoot
  // Grabbed mid-return, the wheel keeps the turn it had.
  Sweep(w, 0, -90, s);
  w.Release();
  w.Step(0.05f, s);
  w.Grab(kCentre, At(0));
  w.Drag(kCentre, At(10), s);
  EXPECT_NEAR(w.turn(), -60, 1e-3);
}

TEST(WheelTurn, ScriptHoldSetsTheTurnForX) {
  WheelSettings s{200, 2, 400};
  WheelTurn w;
  w.HoldAt(0.5f, s);
  EXPECT_TRUE(w.held());
  EXPECT_NEAR(w.turn(), 50, 1e-3);
  EXPECT_NEAR(w.X(s), 0.5f, 1e-5);
  w.HoldAt(-3, s);
  EXPECT_NEAR(w.turn(), -200, 1e-3);
}

}  // namespace
}  // namespace engine::input
