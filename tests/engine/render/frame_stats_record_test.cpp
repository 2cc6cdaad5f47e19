/*
 * Feeds synthetic frame samples to a frame statistics record and checks the medians it returns and
 * the text made from one sample. Both medians come from frames passed in through Add, while
 * Describe needs no record, only a sample.
 */
#include "engine/render/frame_stats_record.h"

#include <gtest/gtest.h>

namespace engine::render {
namespace {

// Ties pixels to draws, 1000 per draw, so a median of one figure predicts the other.
FrameSample Sample(double frame_ms, int scene_draws) {
  FrameSample s;
  s.frame_ms = frame_ms;
  s.stats.pass(RenderPass::kScene).draw_calls = scene_draws;
  s.stats.pass(RenderPass::kScene).pixels = scene_draws * 1000;
  return s;
}

TEST(FrameStatsRecord, EachFigureHasItsOwnMedianAndNothingRecordedReadsZero) {
  FrameStatsRecord record;
  EXPECT_EQ(record.RunMedian().frame_ms, 0);
  // A slow frame now and then moves no median.
  for (double ms : {10.0, 11.0, 300.0, 12.0, 9.0}) record.Add(Sample(ms, static_cast<int>(ms)));
  const FrameSample m = record.RunMedian();
  EXPECT_EQ(m.frame_ms, 11.0);
  EXPECT_EQ(m.stats.pass(RenderPass::kScene).draw_calls, 11);
  EXPECT_EQ(m.stats.pass(RenderPass::kScene).pixels, 11000);
  EXPECT_EQ(record.frames(), 5);
}

TEST(FrameStatsRecord, ALongRunKeepsFramesFromAllOfItAndRecentFramesFromItsEnd) {
  FrameStatsRecord record;
  // Overfills the kept samples several times, by an uneven amount, to force repeated thinning.
  const int n = FrameStatsRecord::kMaxKept * 5 + 123;
  for (int i = 0; i < n; ++i) record.Add(Sample(i, 0));
  EXPECT_EQ(record.frames(), n);
  // Evenly thinned: the run's median is the middle frame, give or take the spacing kept.
  EXPECT_NEAR(record.RunMedian().frame_ms, n / 2.0, 8.0);
  // Frame times equal their index, so the last kRecentFrames values centre half that many below n.
  EXPECT_NEAR(record.RecentMedian().frame_ms, n - FrameStatsRecord::kRecentFrames / 2.0, 1.0);
}

TEST(FrameStatsRecord, DescribeNamesEveryPassAndUncountedPixels) {
  FrameSample s = Sample(16.0, 7);
  // A negative count means the pixels were not measured, which must read differently from zero.
  s.stats.pass(RenderPass::kShadow).pixels = -1;
  const std::vector<std::string> lines = FrameStatsRecord::Describe(s);
  ASSERT_EQ(lines.size(), 2u + kRenderPassCount);
  EXPECT_NE(lines[0].find("16.00 ms a frame (62.5 fps)"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[2], "shadow: 0 draws, 0 triangles, 0 states, not counted");
  // 7000 pixels are 0.007 Mpx, rounded to 0.01.
  EXPECT_EQ(lines[3], "scene: 7 draws, 0 triangles, 0 states, 0.01 Mpx");
  EXPECT_EQ(lines[6].rfind("ui:", 0), 0u);
}

}  // namespace
}  // namespace engine::render
