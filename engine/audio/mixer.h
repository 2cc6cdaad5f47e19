// Mixer: the voices that sound at once, summed into interleaved stereo float output.
//
// A voice plays one clip with a volume, a pitch (linear-interpolation resampling, ramped
// across each block so pitch sweeps are smooth), a loop flag and a pause flag. Voices start
// and stop with a short fade (kFadeFrames) so nothing clicks; a looping voice wraps without
// any fade, reading across the seam. Voices belong to a group (one per audio source) so a
// source can pause, stop or re-level its own clip and its one-shots together. The master
// volume scales the sum; the global pause fades out and holds every voice that does not
// ignore it, and resuming fades them back in at the position where they stopped.
//
// A streamed clip (clip.h) plays from a window of kStreamFrames frames of its file: filled
// when the voice starts or moves (SetTime), then kept ahead of it by the mixer's reader
// thread. A frame the window does not hold yet (the disk fell behind) sounds as silence.
//
// Threading: Render runs on the audio callback thread; everything else on the main thread.
// They share one short lock (a block of 32 voices mixes in well under a millisecond).
// Render never allocates, frees, logs or reads a file: the main thread keeps each voice's
// clip alive and lets it go in Collect(), after the voice has finished; the reader thread
// (started with the first streamed voice) tops the windows up under a lock of its own.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/audio/clip.h"

namespace engine::audio {

// Names a voice; 0 is no voice. A stale id (its voice finished and was reused) is ignored.
using VoiceId = uint32_t;

struct VoiceSettings {
  float volume = 1.0f;        // the voice's own gain, 0..
  float group_volume = 1.0f;  // the group's gain; the voice sounds at volume * group_volume
  float pitch = 1.0f;         // playback rate; 2 = an octave up and twice as fast
  bool loop = false;
  bool ignore_pause = false;  // keeps sounding through the global pause (pause-menu sounds)
  uint32_t group = 0;         // from NewGroup(); 0 = no group
  double start_time = 0.0;    // seconds into the clip
};

class Mixer {
 public:
  static constexpr int kMaxVoices = 64;
  static constexpr int kFadeFrames = 144;      // 3 ms at 48 kHz
  static constexpr int kStreamFrames = 16384;  // a streamed voice's window: 0.34 s at 48 kHz

  explicit Mixer(int output_rate = kSampleRate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int output_rate() const { return output_rate_; }

  // ---- Main thread ------------------------------------------------------------------------
  // A fresh group id for a source.
  uint32_t NewGroup() { return ++last_group_; }
  // Starts a voice (fading in); 0 when the clip is empty or every voice is busy (one warning
  // line the first time).
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceSettings& settings);
  // Fades the voice out and frees it.
  void Stop(VoiceId id);
  void StopGroup(uint32_t group);
  // Holds the voice (fading out) at its position, or resumes it (fading in).
  void SetPaused(VoiceId id, bool paused);
  void SetGroupPaused(uint32_t group, bool paused);
  void SetVolume(VoiceId id, float volume);
  void SetGroupVolume(uint32_t group, float volume);
  void SetPitch(VoiceId id, float pitch);
  void SetLoop(VoiceId id, bool loop);
  // Moves the play position; clamped into the clip.
  void SetTime(VoiceId id, double seconds);
  // Play position in seconds of the clip; 0 once the voice has ended or was stopped.
  double Time(VoiceId id) const;
  // Sounding or held only by the global pause; false once paused by its source, stopping or
  // ended.
  bool IsPlaying(VoiceId id) const;
  // Holds a clip and has not finished (playing, paused or fading out).
  bool IsAlive(VoiceId id) const;

  // Master volume 0..1, ramped over one block.
  void set_master_volume(float volume);
  float master_volume() const;
  void set_paused(bool paused);
  bool paused() const;

  // Null device: advances every voice by `frames` output frames as Render would, without
  // producing samples (fades complete at once).
  void Advance(int frames);
  // Frees finished voices and releases their clips. Call once a frame.
  void Collect();
  // Voices holding a clip (including finished ones not yet collected).
  int voice_count() const;
  // Samples streamed voices read as silence because their window did not hold them yet.
  int64_t stream_misses() const { return stream_misses_.load(std::memory_order_relaxed); }

  // ---- Audio thread -----------------------------------------------------------------------
  // Writes `frames` interleaved stereo frames into `out` (overwriting it), clamped to -1..1.
  void Render(float* out, int frames);

 private:
  enum class State : uint8_t { kFree, kActive, kFinished };
  // The window of a streamed voice. Frames are counted along the voice's play from where it
  // started or last moved, loops included ("stream frames"): stream frame f is frame
  // f % clip frames of the clip, and sits in ring slot f % kStreamFrames.
  struct Stream {
    std::shared_ptr<const ClipFile> file;
    int64_t clip_frames = 0;
    int channels = 1;
    std::atomic<bool> loop{false};
    std::atomic<int64_t> begin{0};  // the window holds stream frames [begin, end)
    std::atomic<int64_t> end{0};
    std::atomic<int64_t> reading{0};  // the first frame the voice may still read
    std::vector<int16_t> ring;        // kStreamFrames * channels values
  };
  struct Voice {
    const int16_t* data = nullptr;
    Stream* stream = nullptr;  // a streamed clip's window (data is null then)
    int64_t stream_base = 0;   // the stream frame of the clip's frame 0 in this pass
    int64_t frames = 0;
    int channels = 1;
    double pos = 0;   // in clip frames
    double rate = 1;  // clip frames per output frame at pitch 1
    float step = 1;   // current clip frames per output frame
    float pitch = 1;
    float gain = 0;  // current volume * group_volume, ramped toward the target
    float volume = 1;
    float group_volume = 1;
    float fade = 0;  // 0..1 start/stop/pause fade
    uint32_t group = 0;
    uint32_t generation = 1;
    State state = State::kFree;
    bool loop = false;
    bool paused = false;
    bool stopping = false;
    bool ignore_pause = false;
  };

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  bool Audible(const Voice& v) const {
    return !v.stopping && !v.paused && (!paused_ || v.ignore_pause);
  }
  void MixVoice(Voice& v, float* out, int frames);
  template <class Sample>
  void MixFrames(Voice& v, float* out, int frames, const Sample& sample);
  // Fills a stream's window from stream frame `from` on as far as it holds (reader lock
  // held, or the stream not yet shared).
  static void FillStream(Stream& s, int64_t from);
  void ReadStreams();
  // Moves a voice on by `frames` output frames without reading its samples.
  void AdvanceVoice(Voice& v, int frames);

  const int output_rate_;
  mutable std::mutex mutex_;
  std::array<Voice, kMaxVoices> voices_{};
  // The group of each voice in use (0 for a free one): what the group calls scan, a few
  // bytes a voice instead of the whole voice.
  std::array<uint32_t, kMaxVoices> groups_{};
  std::array<std::shared_ptr<const AudioClip>, kMaxVoices> clips_;  // main thread only
  uint32_t last_group_ = 0;
  float master_target_ = 1.0f;
  float master_current_ = 1.0f;
  bool paused_ = false;
  bool warned_full_ = false;

  // Streamed voices' windows, by voice index: made and freed on the main thread, topped up
  // by the reader thread, both under streams_mutex_ (taken after mutex_ where both are).
  std::mutex streams_mutex_;
  std::array<std::unique_ptr<Stream>, kMaxVoices> streams_;
  std::thread reader_;
  std::condition_variable reader_wake_;
  bool reader_stop_ = false;
  std::atomic<int64_t> stream_misses_{0};
};

}  // namespace engine::audio
