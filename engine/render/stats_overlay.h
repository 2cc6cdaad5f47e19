// StatsOverlay: the frame statistics drawn over the game (F3 toggles it): the medians of the
// last FrameStatsRecord::kRecentFrames drawn frames - frame time and rate, the main thread's
// CPU time, draw calls, triangles, state changes and fragments per pass - as a block of text
// on a dark panel in the top-left corner, in the engine's UI atlas (one draw call). The text
// is set again a few times a second, not every frame. Main thread only.
#pragma once

#include <cstdint>

#include "engine/ui/draw_list.h"

namespace engine {
class Engine;
}

namespace engine::render {

class FrameStatsRecord;

class StatsOverlay {
 public:
  // The draw list for this frame, from `record`'s recent medians on a `height` pixel tall
  // screen; empty when no font is loaded or no frame was recorded yet.
  const ui::DrawList& Build(Engine& engine, const FrameStatsRecord& record, int height);

 private:
  ui::DrawList list_;
  int64_t built_frames_ = -1;  // record.frames() the text was made from
  uint64_t built_generation_ = 0;
  int built_height_ = 0;
};

}  // namespace engine::render
