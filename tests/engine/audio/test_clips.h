// Small synthetic clips whose every sample is known, for mixer and source tests.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"

namespace engine::audio::testing {

// A mono clip holding `value` in every sample.
inline std::shared_ptr<AudioClip> ConstantClip(float value, double seconds) {
  std::vector<float> s(static_cast<size_t>(seconds * kSampleRate), value);
  return std::make_shared<AudioClip>("constant", 1, std::move(s));
}

// A mono sine of `cycles` whole periods over `frames` samples: it loops seamlessly.
inline std::shared_ptr<AudioClip> SineLoop(int cycles, int frames, float amplitude) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * cycles * i / frames + 1.0));
  return std::make_shared<AudioClip>("sine", 1, std::move(s));
}

}  // namespace engine::audio::testing
