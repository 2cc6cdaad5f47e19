#include "engine/audio/clip.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine::audio {

namespace {
std::vector<int16_t> ToPcm(const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(
        std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * AudioClip::kFullScale));
  return pcm;
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, const std::vector<float>& samples,
                     int sample_rate)
    : AudioClip(std::move(name), channels, ToPcm(samples), sample_rate) {}

AudioClip::AudioClip(std::string name, int channels, std::vector<int16_t> pcm, int sample_rate)
    : name_(std::move(name)),
      channels_(channels == 2 ? 2 : 1),
      sample_rate_(sample_rate > 0 ? sample_rate : kSampleRate),
      pcm_(std::move(pcm)) {
  assert((channels == 1 || channels == 2) && "a clip is mono or stereo");
  frames_ = static_cast<int64_t>(pcm_.size()) / channels_;
  pcm_.resize(static_cast<size_t>(frames_ * channels_));
  pcm_.shrink_to_fit();
}

std::shared_ptr<AudioClip> AudioClip::WithoutSamples(std::string name, int channels,
                                                     int64_t frames, int sample_rate) {
  auto clip = std::make_shared<AudioClip>(std::move(name), channels, std::vector<int16_t>{},
                                          sample_rate);
  clip->frames_ = std::max<int64_t>(frames, 0);
  return clip;
}

std::vector<float> AudioClip::samples() const {
  std::vector<float> out(pcm_.size());
  for (size_t i = 0; i < pcm_.size(); ++i) out[i] = sample(i);
  return out;
}

}  // namespace engine::audio
