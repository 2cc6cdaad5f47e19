// FrameStatsRecord: the figures of drawn frames kept for their medians - over the whole run
// (for the --stats line at exit) and over the last kRecentFrames (for the F3 overlay).
//
// A run's record holds at most kMaxKept frames, spread evenly over the run: when it is full,
// every other kept frame is dropped and only every second frame from then on is kept, so the
// record's size and the cost of a frame stay the same however long the game runs.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/frame_stats.h"

namespace engine::render {

// One drawn frame: its wall time since the previous one, the main thread's CPU time in that
// span, how much of it went to issuing the draws, the wall time of the buffer swap, the 3D
// view's resolution scale, and the renderer's counters.
struct FrameSample {
  double frame_ms = 0;
  double cpu_ms = 0;
  double draw_cpu_ms = 0;
  double swap_ms = 0;
  double view_scale = 1;  // of the 3D view's pixels' size
  FrameStats stats;
};

class FrameStatsRecord {
 public:
  static constexpr int kMaxKept = 2048;
  static constexpr int kRecentFrames = 60;

  void Add(const FrameSample& sample);
  // Frames added since the start.
  int64_t frames() const { return frames_; }
  // Each figure's median over the kept frames of the run / the last kRecentFrames; every
  // figure is the median of its own, so the counters need not add up. Zero before any frame.
  FrameSample RunMedian() const { return Median(run_); }
  FrameSample RecentMedian() const { return Median(recent_); }

  // The medians as lines of text: the frame's times, then a line per pass.
  static std::vector<std::string> Describe(const FrameSample& median);

 private:
  static constexpr int kFigures = 8 + 4 * kRenderPassCount;
  using Figures = std::array<double, kFigures>;
  static Figures Flatten(const FrameSample& s);
  static FrameSample Median(const std::vector<Figures>& rows);

  std::vector<Figures> run_;
  std::vector<Figures> recent_;  // a ring of kRecentFrames
  size_t recent_next_ = 0;
  int64_t frames_ = 0;
  int64_t stride_ = 1;  // keep every stride_-th frame of the run
};

}  // namespace engine::render
