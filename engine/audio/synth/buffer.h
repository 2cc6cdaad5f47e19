// Buffer: planar stereo float samples a clip is built in. A looping buffer wraps writes past
// its end onto its start, so a note or an echo that crosses the loop point continues at the
// beginning and the loop joins seamlessly.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::audio::synth {

struct Buffer {
  int64_t frames = 0;
  bool wrap = false;
  std::vector<float> l, r;

  Buffer() = default;
  Buffer(int64_t n, bool wraps)
      : frames(n), wrap(wraps), l(static_cast<std::size_t>(n)), r(static_cast<std::size_t>(n)) {}
  void Clear() {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
  }
  // Index a write at `frame` lands on, or -1 when it falls outside a non-wrapping buffer.
  int64_t Slot(int64_t frame) const {
    if (frame >= 0 && frame < frames) return frame;
    if (!wrap || frames == 0) return -1;
    frame %= frames;
    return frame < 0 ? frame + frames : frame;
  }
};

}  // namespace engine::audio::synth
