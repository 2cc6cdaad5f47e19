/*
 * Drives ViewScaleControl with made-up frame times and checks the scale it answers with after each
 * full window of frames.
 */
#include "engine/render/view_scale.h"

#include <gtest/gtest.h>

namespace engine::render {
namespace {

constexpr double kPeriod = 16.7;

// Feeds one window of frames taking `busy` ms.
float Window(ViewScaleControl& c, double busy) {
  float s = c.scale();
  for (int i = 0; i < ViewScaleControl::kWindow; ++i) s = c.AddFrame(busy);
  return s;
}

// One controller runs through all the rows, so each result depends on the windows before it and
// the rows cannot be reordered.
TEST(ViewScaleControl, LateFramesLowerTheScaleWhileThatHelpsAndQuickOnesRaiseIt) {
  struct Step {
    double busy;
    float scale_after;
    const char* what;
  };
  const Step steps[] = {
      {12, 1.0f, "on time: the full size"},
      {30, 0.8f, "far behind: two steps down, on trial"},
      {24, 0.7f, "quicker for it but still late: kept, and one more"},
      {14, 0.7f, "quicker again and on time, but not by much: held"},
      {14, 0.7f, "held"},
      {10, 0.8f, "well under the period: one step up"},
      {10, 0.9f, "and up"},
      {10, 1.0f, "and up"},
      {5, 1.0f, "never over the full size"},
  };
  ViewScaleControl c(kPeriod);
  for (const Step& s : steps) EXPECT_FLOAT_EQ(Window(c, s.busy), s.scale_after) << s.what;
}

TEST(ViewScaleControl, AStepThatDoesNotHelpIsTakenBackAndNotTriedForAWhile) {
  ViewScaleControl c(kPeriod);
  EXPECT_FLOAT_EQ(Window(c, 22), 0.9f);
  EXPECT_FLOAT_EQ(Window(c, 22), 1.0f) << "no quicker with fewer pixels: back to the full size";
  // Starts at 1 because the window that took the step back already counts as the first of the
  // hold.
  for (int i = 1; i < ViewScaleControl::kHoldWindows; ++i)
    EXPECT_FLOAT_EQ(Window(c, 22), 1.0f) << "held, window " << i;
  EXPECT_FLOAT_EQ(Window(c, 22), 0.9f) << "tried again after the hold";
}

TEST(ViewScaleControl, NeverUnderTheFloorAndLoadingFramesDoNotCount) {
  ViewScaleControl c(kPeriod);
  double busy = 60;
  // The windows take 51 ms, 43.4 ms and so on: the first seven are over the 16.7 ms period, and
  // the last, at about 11.8 ms, is not quick enough to raise the scale again.
  for (int i = 0; i < 10; ++i) Window(c, busy *= 0.85);  // each step helps a little
  EXPECT_FLOAT_EQ(c.scale(), ViewScaleControl::kMin);
  ViewScaleControl steady(kPeriod);
  // Three whole windows' worth of 200 ms frames, which would force steps down if they were counted
  // as late.
  for (int i = 0; i < 3 * ViewScaleControl::kWindow; ++i) steady.AddFrame(200);
  EXPECT_FLOAT_EQ(steady.scale(), 1.0f);
}

}  // namespace
}  // namespace engine::render
