// AudioClip: a sound held in memory as 16-bit PCM, mono or stereo, interleaved (half the
// memory of float samples; the mixer turns each value it reads into a float), or streamed:
// its samples stay in a file (ClipFile) that the mixer reads a little ahead of the voices
// that play it (a music loop: 2.6 MB in memory, a 64 KB window per voice streamed).
//
// Clips are immutable once made: the mixer reads their samples from the audio thread while
// the main thread holds them through shared pointers. Settings refer to clips as
// "clip:NAME" (AssetRef<AudioClip>); the "clip" asset kind synthesises them from the
// recipes in content/audio/ (see clip_library.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

// The one rate of every clip and of the output device.
inline constexpr int kSampleRate = 48000;

// The samples of a streamed clip: 16-bit interleaved frames from byte `offset` of an open
// file, which it closes when it goes. Read may be called from any thread at once.
class ClipFile {
 public:
  ClipFile(int fd, int64_t offset, int channels, int64_t frames)
      : fd_(fd), offset_(offset), channels_(channels), frames_(frames) {}
  ~ClipFile();
  ClipFile(const ClipFile&) = delete;
  ClipFile& operator=(const ClipFile&) = delete;

  // Frames [first, first + count) into `out` (count * channels values); false, with what
  // could not be read zeroed, when the file holds fewer.
  bool Read(int64_t first, int64_t count, int16_t* out) const;

 private:
  int fd_;
  int64_t offset_;
  int channels_;
  int64_t frames_;
};

class AudioClip {
 public:
  static constexpr std::string_view kAssetKind = "clip";

  AudioClip() = default;
  // `samples` holds frames * channels interleaved values from -1 to 1 (clamped beyond);
  // channels is 1 or 2.
  AudioClip(std::string name, int channels, const std::vector<float>& samples,
            int sample_rate = kSampleRate);
  // The same from 16-bit values as they are stored.
  AudioClip(std::string name, int channels, std::vector<int16_t> pcm,
            int sample_rate = kSampleRate);
  // A clip of `frames` frames that holds no samples: it plays, loops and ends like the clip
  // it stands for, in silence. For processes that never mix sound (headless runs).
  static std::shared_ptr<AudioClip> WithoutSamples(std::string name, int channels, int64_t frames,
                                                   int sample_rate = kSampleRate);
  // A clip whose samples are read from `file` as they are played.
  static std::shared_ptr<AudioClip> Streamed(std::string name, int channels, int64_t frames,
                                             int sample_rate, std::shared_ptr<const ClipFile> file);

  // Full scale of a stored value: sample = value / kFullScale.
  static constexpr float kFullScale = 32767.0f;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sample_rate() const { return sample_rate_; }
  int64_t frames() const { return frames_; }
  // Length in seconds.
  double length() const { return static_cast<double>(frames_) / sample_rate_; }
  // False for a clip made WithoutSamples.
  bool has_samples() const { return !pcm_.empty() || file_; }
  // The file a streamed clip reads from; nullptr for others.
  const std::shared_ptr<const ClipFile>& file() const { return file_; }
  // Interleaved stored values, frames * channels of them (none WithoutSamples or Streamed).
  const std::vector<int16_t>& pcm() const { return pcm_; }
  const int16_t* data() const { return pcm_.empty() ? nullptr : pcm_.data(); }
  // Value `i` of the interleaved samples as a float from -1 to 1.
  float sample(size_t i) const { return pcm_[i] / kFullScale; }
  // Every sample as floats (tools and tests; the mixer reads the stored values).
  std::vector<float> samples() const;

 private:
  std::string name_;
  int channels_ = 1;
  int sample_rate_ = kSampleRate;
  int64_t frames_ = 0;
  std::vector<int16_t> pcm_;
  std::shared_ptr<const ClipFile> file_;
};

}  // namespace engine::audio
