/*
 * Makes clips in three forms: samples in memory, a bare frame count, or a file to read from. The
 * float constructor converts its values and delegates to the 16-bit one, and Streamed adds a file
 * to what WithoutSamples makes. ClipFile::Read uses positional reads, so threads sharing a file
 * share no read position.
 */
#include "engine/audio/clip.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace engine::audio {

namespace {
// Clamps before scaling, as values beyond full scale would not fit 16 bits: 1.5 becomes 32767 and
// -1 becomes -32767.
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
  // Keeps whole frames only: five stereo values make 2 frames, and the fifth is cut off.
  frames_ = static_cast<int64_t>(pcm_.size()) / channels_;
  pcm_.resize(static_cast<size_t>(frames_ * channels_));
  pcm_.shrink_to_fit();
}

std::shared_ptr<AudioClip> AudioClip::WithoutSamples(std::string name, int channels, int64_t frames,
                                                     int sample_rate) {
  auto clip =
      std::make_shared<AudioClip>(std::move(name), channels, std::vector<int16_t>{}, sample_rate);
  // The constructor counted 0 frames from the empty samples, so the real count is set afterwards.
  clip->frames_ = std::max<int64_t>(frames, 0);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Streamed(std::string name, int channels, int64_t frames,
                                               int sample_rate,
                                               std::shared_ptr<const ClipFile> file) {
  auto clip = WithoutSamples(std::move(name), channels, frames, sample_rate);
  clip->file_ = std::move(file);
  return clip;
}

ClipFile::~ClipFile() {
  if (fd_ >= 0) close(fd_);
}

bool ClipFile::Read(int64_t first, int64_t count, int16_t* out) const {
  const auto bytes = static_cast<size_t>(std::max<int64_t>(count, 0) * channels_) * sizeof(int16_t);
  size_t done = 0;
  // A range not wholly inside the clip is not read at all, and the output is zeroed below.
  if (first >= 0 && first + count <= frames_) {
    // Frame 100 of a stereo clip whose samples start at byte 40 is at 40 + 100 * 2 * 2 = 440.
    const off_t at = static_cast<off_t>(offset_ + first * channels_ * sizeof(int16_t));
    while (done < bytes) {
      const ssize_t n = pread(fd_, reinterpret_cast<char*>(out) + done, bytes - done,
                              at + static_cast<off_t>(done));
      // pread may return less than asked, so the loop goes on until it gets 0 (end of file) or an
      // error.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  if (done < bytes) std::memset(reinterpret_cast<char*>(out) + done, 0, bytes - done);
  return done == bytes;
}

std::vector<float> AudioClip::samples() const {
  std::vector<float> out(pcm_.size());
  for (size_t i = 0; i < pcm_.size(); ++i) out[i] = sample(i);
  return out;
}

}  // namespace engine::audio
