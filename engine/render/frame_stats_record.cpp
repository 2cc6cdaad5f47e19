/*
 * Turns each drawn frame into a flat row of numbers, stores rows in a short ring and a thinned
 * record of the run, and reduces either to medians. Add flattens and stores; Median works column
 * by column and rebuilds a sample, which Describe prints. Flatten and Median share one slot layout
 * and must change together.
 */
#include "engine/render/frame_stats_record.h"

#include <algorithm>
#include <cstdio>

namespace engine::render {

FrameStatsRecord::Figures FrameStatsRecord::Flatten(const FrameSample& s) {
  Figures f{};
  f[0] = s.frame_ms;
  f[1] = s.cpu_ms;
  f[2] = s.draw_cpu_ms;
  f[3] = s.swap_ms;
  f[4] = s.stats.draw_calls;
  f[5] = static_cast<double>(s.stats.triangles);
  f[6] = s.stats.state_changes;
  f[7] = s.view_scale;
  // Each pass takes four slots from 8 on, so pass 1 fills 12 to 15. Uncounted pixels go in as -1
  // and take part in the median as such.
  for (int p = 0; p < kRenderPassCount; ++p) {
    const PassStats& ps = s.stats.passes[p];
    f[8 + p * 4] = ps.draw_calls;
    f[9 + p * 4] = static_cast<double>(ps.triangles);
    f[10 + p * 4] = ps.state_changes;
    f[11 + p * 4] = static_cast<double>(ps.pixels);
  }
  return f;
}

void FrameStatsRecord::Add(const FrameSample& sample) {
  const Figures f = Flatten(sample);
  if (recent_.size() < kRecentFrames) {
    recent_.push_back(f);
  } else {
    // The write position stays 0 until the ring is full, so the first row overwritten is the
    // oldest.
    recent_[recent_next_] = f;
    recent_next_ = (recent_next_ + 1) % kRecentFrames;
  }
  // The count goes up even for frames not kept, and the very first frame, number 0, is kept.
  if (frames_++ % stride_ != 0) return;
  // For example, frame 2048 finds rows 0 to 2047 full: the even ones move down to rows 0 to 1023,
  // the stride becomes 2, and frame 2048 is stored as row 1024.
  if (run_.size() == kMaxKept) {
    // Thin to every other kept frame; from now on keep half as many.
    for (size_t i = 0; i < kMaxKept / 2; ++i) run_[i] = run_[i * 2];
    run_.resize(kMaxKept / 2);
    stride_ *= 2;
    if ((frames_ - 1) % stride_ != 0) return;
  }
  if (run_.empty()) run_.reserve(kMaxKept);
  run_.push_back(f);
}

FrameSample FrameStatsRecord::Median(const std::vector<Figures>& rows) {
  FrameSample m;
  // With no rows the sample keeps its defaults, including a view scale of 1 and pixels of -1.
  if (rows.empty()) return m;
  Figures med{};
  std::vector<double> column(rows.size());
  for (int k = 0; k < kFigures; ++k) {
    for (size_t i = 0; i < rows.size(); ++i) column[i] = rows[i][k];
    // With an even number of rows this is the upper of the two middle values: of 4 rows, the third
    // smallest. Only the scratch column is reordered, so the ring and the run keep their order.
    auto mid = column.begin() + static_cast<std::ptrdiff_t>(column.size() / 2);
    std::nth_element(column.begin(), mid, column.end());
    med[k] = *mid;
  }
  m.frame_ms = med[0];
  m.cpu_ms = med[1];
  m.draw_cpu_ms = med[2];
  m.swap_ms = med[3];
  m.stats.draw_calls = static_cast<int>(med[4]);
  m.stats.triangles = static_cast<int64_t>(med[5]);
  m.stats.state_changes = static_cast<int>(med[6]);
  m.view_scale = med[7];
  for (int p = 0; p < kRenderPassCount; ++p) {
    PassStats& ps = m.stats.passes[p];
    ps.draw_calls = static_cast<int>(med[8 + p * 4]);
    ps.triangles = static_cast<int64_t>(med[9 + p * 4]);
    ps.state_changes = static_cast<int>(med[10 + p * 4]);
    ps.pixels = static_cast<int64_t>(med[11 + p * 4]);
  }
  return m;
}

std::vector<std::string> FrameStatsRecord::Describe(const FrameSample& m) {
  std::vector<std::string> lines;
  char line[200];
  std::snprintf(line, sizeof line,
                "%.2f ms a frame (%.1f fps), main thread %.2f ms of CPU, %.2f of it drawing; "
                "swap %.2f ms",
                m.frame_ms, m.frame_ms > 0 ? 1000.0 / m.frame_ms : 0.0, m.cpu_ms, m.draw_cpu_ms,
                m.swap_ms);
  lines.emplace_back(line);
  // Adding 0.5 before the cast rounds to the nearest percent: a scale of 0.667 prints as 67.
  std::snprintf(line, sizeof line,
                "3D view at %d%%, %d draw calls, %lld triangles, %d state changes",
                static_cast<int>(m.view_scale * 100 + 0.5), m.stats.draw_calls,
                static_cast<long long>(m.stats.triangles), m.stats.state_changes);
  lines.emplace_back(line);
  for (int p = 0; p < kRenderPassCount; ++p) {
    const PassStats& ps = m.stats.passes[p];
    char pixels[40] = "not counted";
    // A negative median leaves the text "not counted"; 2073600 pixels print as 2.07 Mpx.
    if (ps.pixels >= 0) std::snprintf(pixels, sizeof pixels, "%.2f Mpx", ps.pixels / 1e6);
    std::snprintf(line, sizeof line, "%s: %d draws, %lld triangles, %d states, %s",
                  RenderPassName(static_cast<RenderPass>(p)), ps.draw_calls,
                  static_cast<long long>(ps.triangles), ps.state_changes, pixels);
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace engine::render
