// FrameStats: counters of one drawn frame, for tests, benchmarks and a debug overlay.
#pragma once

#include <cstdint>

namespace engine::render {

struct FrameStats {
  int cameras = 0;     // cameras drawn
  int draw_calls = 0;  // including the shadow pass, sky and image-effect passes
  int64_t triangles = 0;
  int ui_quads = 0;
};

}  // namespace engine::render
