// AudioClip: a sound held in memory as 32-bit float PCM, mono or stereo, interleaved.
//
// Clips are immutable once made: the mixer reads their samples from the audio thread while
// the main thread holds them through shared pointers. Settings refer to clips as
// "clip:NAME" (AssetRef<AudioClip>); the "clip" asset kind synthesises them from the
// recipes in content/audio/ (see clip_library.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

// The one rate of every clip and of the output device.
inline constexpr int kSampleRate = 48000;

class AudioClip {
 public:
  static constexpr std::string_view kAssetKind = "clip";

  AudioClip() = default;
  // `samples` holds frames * channels interleaved values; channels is 1 or 2.
  AudioClip(std::string name, int channels, std::vector<float> samples,
            int sample_rate = kSampleRate);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sample_rate() const { return sample_rate_; }
  int64_t frames() const { return frames_; }
  // Length in seconds.
  double length() const { return static_cast<double>(frames_) / sample_rate_; }
  const std::vector<float>& samples() const { return samples_; }
  const float* data() const { return samples_.data(); }

 private:
  std::string name_;
  int channels_ = 1;
  int sample_rate_ = kSampleRate;
  int64_t frames_ = 0;
  std::vector<float> samples_;
};

}  // namespace engine::audio
