#include "engine/audio/clip.h"

#include <cassert>

namespace engine::audio {

AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples, int sample_rate)
    : name_(std::move(name)),
      channels_(channels == 2 ? 2 : 1),
      sample_rate_(sample_rate > 0 ? sample_rate : kSampleRate),
      samples_(std::move(samples)) {
  assert((channels == 1 || channels == 2) && "a clip is mono or stereo");
  frames_ = static_cast<int64_t>(samples_.size()) / channels_;
  samples_.resize(static_cast<size_t>(frames_ * channels_));
}

}  // namespace engine::audio
