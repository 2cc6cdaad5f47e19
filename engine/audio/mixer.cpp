/*
 * Mixes up to kMaxVoices playing clips into interleaved stereo floats and hands out ids to control
 * them. Control calls only change a voice's targets and flags under mutex_; Render, or Advance
 * when nothing is to be heard, then carries them out and marks ended voices finished, and Collect
 * frees their slots for Play. Clips backed by a file go through a ring that a reader thread
 * refills under streams_mutex_. Rendering does not take that lock: the ring's begin, end and
 * reading positions are atomics. Where both locks are needed, mutex_ is taken first.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace engine::audio {
namespace {

constexpr uint32_t kIndexBits = 8;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// The low 8 bits hold the slot and the upper 24 its generation: slot 3 in generation 2 gives 2 *
// 256 + 3 = 515.
VoiceId MakeId(int index, uint32_t generation) {
  return (generation << kIndexBits) | static_cast<uint32_t>(index);
}

float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
// NaN, infinities and negative values become 0, so a bad volume or pitch can't spread into the mix
// or move a voice backwards.
float NonNegative(float v) {
  return std::isfinite(v) && v > 0 ? v : 0;
}

}  // namespace

Mixer::Mixer(int output_rate) : output_rate_(output_rate > 0 ? output_rate : kSampleRate) {}

Mixer::~Mixer() {
  {
    // The flag is set under the lock so the reader can't test it, miss the change and then go to
    // sleep after the notification. The join must come before the streams are destroyed.
    std::lock_guard lock(streams_mutex_);
    reader_stop_ = true;
  }
  reader_wake_.notify_all();
  if (reader_.joinable()) reader_.join();
}

// Tops up the ring to K frames past the voice's position. Positions are stream frames, which keep
// counting through loops, so end % K is the ring slot and end % n the clip frame. The caller holds
// streams_mutex_, unless the stream is not yet shared, as in Play. clip_frames must not be 0,
// which Play ensures.
void Mixer::FillStream(Stream& s, int64_t from) {
  constexpr int64_t K = kStreamFrames;
  const int64_t n = s.clip_frames;
  int64_t end = s.end.load(std::memory_order_relaxed);
  const int64_t reading = std::max(from, s.reading.load(std::memory_order_acquire));
  if (end < reading) {
    // The voice got ahead of the window (a null device advances without reading).
    end = reading;
    // Raising begin before end makes the window look empty in between, so the mixer can't take old
    // slots for new frames.
    s.begin.store(end, std::memory_order_release);
    s.end.store(end, std::memory_order_release);
  }
  // Staying within K frames of the reading position means that only slots of frames already passed
  // are overwritten. Without looping, the fill also stops at the end of the current pass: with n =
  // 1000 and reading = 2300 the limit is at most 3000.
  int64_t limit = reading + K;
  if (!s.loop.load(std::memory_order_relaxed)) limit = std::min(limit, (reading / n + 1) * n);
  while (end < limit) {
    const int64_t slot = end % K, frame = end % n;
    // One read may cross neither the ring's end nor the clip's. With K = 100, n = 120 and end =
    // 250, the slot is 50 and the frame 10, so at most min(50, 110) = 50 frames are read.
    const int64_t count = std::min({limit - end, K - slot, n - frame});
    // The slots about to be written held frames the voice has passed: out of the window first.
    if (end + count - K > s.begin.load(std::memory_order_relaxed))
      s.begin.store(end + count - K, std::memory_order_release);
    s.file->Read(frame, count, &s.ring[static_cast<size_t>(slot * s.channels)]);
    end += count;
    // Published only after the samples are in the ring; the release pairs with the acquire in
    // MixVoice, so a frame below end is there to be read.
    s.end.store(end, std::memory_order_release);
  }
}

// The lock is held through a whole round of fills, so Collect can't free a stream in the middle of
// a read; it is released only during the wait.
void Mixer::ReadStreams() {
  std::unique_lock lock(streams_mutex_);
  while (!reader_stop_) {
    for (std::unique_ptr<Stream>& s : streams_)
      if (s) FillStream(*s, 0);
    // A window holds 0.34 s; topping it up every 5 ms keeps it nearly full.
    reader_wake_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

Mixer::Voice* Mixer::Find(VoiceId id) {
  if (id == 0) return nullptr;
  uint32_t index = id & kIndexMask;
  if (index >= kMaxVoices) return nullptr;
  Voice& v = voices_[index];
  // A slot's generation changes when Collect frees it, so an id kept from an earlier sound finds
  // nothing instead of controlling the slot's next one.
  if (v.state == State::kFree || v.generation != (id >> kIndexBits)) return nullptr;
  return &v;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const {
  return const_cast<Mixer*>(this)->Find(id);
}

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, const VoiceSettings& s) {
  if (!clip || clip->frames() == 0) return 0;
  // The start is kept on an existing frame: 10 s into a 2 s clip at 48000 Hz starts at frame
  // 95999.
  const double start =
      std::clamp(s.start_time * clip->sample_rate(), 0.0, static_cast<double>(clip->frames() - 1));
  std::unique_ptr<Stream> stream;
  if (clip->file()) {
    // Filled before the voice starts, outside the lock the audio thread takes.
    stream = std::make_unique<Stream>();
    stream->file = clip->file();
    stream->clip_frames = clip->frames();
    stream->channels = clip->channels();
    stream->loop = s.loop;
    stream->ring.resize(static_cast<size_t>(kStreamFrames) * clip->channels());
    const auto first = static_cast<int64_t>(start);
    stream->begin = stream->end = stream->reading = first;
    FillStream(*stream, first);
  }
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i) {
    Voice& v = voices_[i];
    if (v.state != State::kFree) continue;
    // The generation outlives the reset, since old ids are told apart by it; everything else, such
    // as a stopping flag left by the last sound, is cleared.
    uint32_t generation = v.generation;
    v = Voice{};
    v.generation = generation;
    v.data = clip->data();
    if (stream) {
      v.stream = stream.get();
      std::lock_guard streams(streams_mutex_);
      streams_[i] = std::move(stream);
      // The reader starts with the first streamed clip. The check is made under streams_mutex_,
      // and the new thread waits for that lock before it looks at the streams.
      if (!reader_.joinable()) reader_ = std::thread([this] { ReadStreams(); });
    }
    v.frames = clip->frames();
    v.channels = clip->channels();
    // Clip frames per output frame at pitch 1: a 24000 Hz clip on a 48000 Hz output moves 0.5
    // frames at a time.
    v.rate = static_cast<double>(clip->sample_rate()) / output_rate_;
    v.pitch = NonNegative(s.pitch);
    v.step = static_cast<float>(v.pitch * v.rate);
    v.volume = NonNegative(s.volume);
    v.group_volume = NonNegative(s.group_volume);
    v.gain = v.volume * v.group_volume;
    v.loop = s.loop;
    v.ignore_pause = s.ignore_pause;
    v.group = s.group;
    groups_[i] = s.group;
    v.pos = start;
    v.state = State::kActive;
    // The voice holds only a raw pointer to the samples; this reference keeps them alive until
    // Collect drops it.
    clips_[i] = std::move(clip);
    return MakeId(i, generation);
  }
  if (!warned_full_) {
    warned_full_ = true;
    log::Warning("audio: all " + std::to_string(kMaxVoices) +
                 " voices are busy; further sounds are dropped until one ends");
  }
  return 0;
}

// Only sets a flag: the voice fades out in the following Render calls and its slot stays taken
// until Collect. Time, IsPlaying and IsAlive treat it as ended at once.
void Mixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->stopping = true;
}

// Group 0 means no group. Collect also resets freed slots to 0, so they can't match a group here.
void Mixer::StopGroup(uint32_t group) {
  if (group == 0) return;
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i)
    if (groups_[i] == group) voices_[i].stopping = true;
}

void Mixer::SetPaused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->paused = paused;
}

void Mixer::SetGroupPaused(uint32_t group, bool paused) {
  if (group == 0) return;
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i)
    if (groups_[i] == group) voices_[i].paused = paused;
}

void Mixer::SetVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->volume = NonNegative(volume);
}

void Mixer::SetGroupVolume(uint32_t group, float volume) {
  if (group == 0) return;
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i)
    if (groups_[i] == group) voices_[i].group_volume = NonNegative(volume);
}

void Mixer::SetPitch(VoiceId id, float pitch) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->pitch = NonNegative(pitch);
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) {
    v->loop = loop;
    if (v->stream) v->stream->loop = loop;
  }
}

void Mixer::SetTime(VoiceId id, double seconds) {
  std::lock_guard lock(mutex_);
  Voice* v = Find(id);
  if (!v || v->state != State::kActive) return;
  // rate * output_rate_ gives back the clip's own sample rate, turning seconds into clip frames
  // whatever the pitch.
  v->pos = std::clamp(seconds * (v->rate * output_rate_), 0.0, static_cast<double>(v->frames - 1));
  if (v->stream) {
    // The window starts over where the voice is now.
    std::lock_guard streams(streams_mutex_);
    Stream& st = *v->stream;
    // Stream frames are counted from the clip's start again, so the base must be reset together
    // with the three window positions or the voice would look up the wrong frames.
    v->stream_base = 0;
    const auto first = static_cast<int64_t>(v->pos);
    st.reading.store(first, std::memory_order_release);
    st.begin.store(first, std::memory_order_release);
    st.end.store(first, std::memory_order_release);
    FillStream(st, first);
  }
}

double Mixer::Time(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  if (!v || v->state != State::kActive || v->stopping) return 0.0;
  return v->pos / (v->rate * output_rate_);
}

bool Mixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v && v->state == State::kActive && !v->stopping && !v->paused;
}

bool Mixer::IsAlive(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v && v->state == State::kActive && !v->stopping;
}

void Mixer::set_master_volume(float volume) {
  std::lock_guard lock(mutex_);
  master_target_ = Clamp01(std::isfinite(volume) ? volume : 1.0f);
}

float Mixer::master_volume() const {
  std::lock_guard lock(mutex_);
  return master_target_;
}

void Mixer::set_paused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

bool Mixer::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void Mixer::Advance(int frames) {
  if (frames <= 0) return;
  std::lock_guard lock(mutex_);
  master_current_ = master_target_;
  for (Voice& v : voices_)
    if (v.state == State::kActive) AdvanceVoice(v, frames);
}

// Moves a voice on without producing sound, so nothing is ramped: fade, step and gain jump to
// their targets and a stopping voice ends at once.
void Mixer::AdvanceVoice(Voice& v, int frames) {
  if (!Audible(v)) {
    v.fade = 0;
    if (v.stopping) v.state = State::kFinished;
    return;
  }
  v.fade = 1;
  v.step = static_cast<float>(v.pitch * v.rate);
  v.gain = v.volume * v.group_volume;
  v.pos += static_cast<double>(v.step) * frames;
  const double n = static_cast<double>(v.frames);
  if (v.pos >= n) {
    if (v.loop) {
      // The base takes up the whole passes that fmod removes, so base + pos keeps rising: with 100
      // frames and pos 250 it grows by 200 and pos becomes 50. It has to be computed before pos is
      // wrapped.
      v.stream_base += v.frames * static_cast<int64_t>(v.pos / n);
      v.pos = std::fmod(v.pos, n);
    } else {
      v.state = State::kFinished;
    }
  }
  if (v.stream)
    v.stream->reading.store(v.stream_base + static_cast<int64_t>(v.pos), std::memory_order_release);
}

void Mixer::Collect() {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i) {
    Voice& v = voices_[i];
    if (v.state != State::kFinished) continue;
    v.state = State::kFree;
    groups_[i] = 0;
    v.data = nullptr;
    if (v.stream) {
      std::lock_guard streams(streams_mutex_);
      streams_[i].reset();
      v.stream = nullptr;
    }
    // Generations wrap within 24 bits and skip 0, because slot 0 with generation 0 would give id
    // 0, which stands for no voice.
    v.generation = (v.generation + 1) & ((1u << (32 - kIndexBits)) - 1);
    if (v.generation == 0) v.generation = 1;
    clips_[i].reset();
  }
}

// Finished voices count too until Collect has freed them.
int Mixer::voice_count() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const Voice& v : voices_) n += v.state != State::kFree;
  return n;
}

template <class Sample>
void Mixer::MixFrames(Voice& v, float* out, int frames, const Sample& sample) {
  const bool audible = Audible(v);
  if (!audible && v.fade <= 0) {
    if (v.stopping) v.state = State::kFinished;
    return;
  }
  const float fade_target = audible ? 1.0f : 0.0f;
  constexpr float kFadeStep = 1.0f / kFadeFrames;
  const float step_target = static_cast<float>(v.pitch * v.rate);
  const float gain_target = v.volume * v.group_volume;
  // Step and gain move in a straight line over the block to avoid clicks: a gain going from 0.2 to
  // 1.0 in 4 frames plays at 0.2, 0.4, 0.6 and 0.8, and the next block starts at 1.0.
  const float inv = 1.0f / frames;
  const float step_inc = (step_target - v.step) * inv;
  const float gain_inc = (gain_target - v.gain) * inv;
  float step = v.step, gain = v.gain, fade = v.fade;
  double pos = v.pos;
  const int64_t n = v.frames;
  const double nd = static_cast<double>(n);
  constexpr float k = 1.0f / AudioClip::kFullScale;
  const bool stereo = v.channels == 2;
  int i = 0;
  for (; i < frames; ++i) {
    if (fade != fade_target) {
      // The min and max land exactly on 1 or 0, which is what lets the test above compare floats
      // for equality.
      fade = audible ? std::min(1.0f, fade + kFadeStep) : std::max(0.0f, fade - kFadeStep);
      if (fade <= 0.0f) {
        // Silent now: a stopped voice ends, a paused one holds its place.
        if (v.stopping) v.state = State::kFinished;
        break;
      }
    }
    // Frame i0 and the next, i0 + 1: past the end, the clip's first again when it loops.
    const int64_t i0 = static_cast<int64_t>(pos);
    const float frac = static_cast<float>(pos - static_cast<double>(i0));
    // The last frame of a clip that doesn't loop is blended towards silence. Otherwise pos 10.25
    // between samples 0.4 and 0.8 gives 0.4 + 0.4 * 0.25 = 0.5.
    const bool has_next = i0 + 1 < n || v.loop;
    const float g = gain * fade;
    if (stereo) {
      const float l0 = sample(i0, 0) * k, r0 = sample(i0, 1) * k;
      const float l1 = has_next ? sample(i0 + 1, 0) * k : 0.0f;
      const float r1 = has_next ? sample(i0 + 1, 1) * k : 0.0f;
      out[2 * i] += (l0 + (l1 - l0) * frac) * g;
      out[2 * i + 1] += (r0 + (r1 - r0) * frac) * g;
    } else {
      const float a = sample(i0, 0) * k, b = has_next ? sample(i0 + 1, 0) * k : 0.0f;
      const float s = (a + (b - a) * frac) * g;
      out[2 * i] += s;
      out[2 * i + 1] += s;
    }
    gain += gain_inc;
    step += step_inc;
    pos += step;
    if (pos >= nd) {
      if (v.loop) {
        v.stream_base += n * static_cast<int64_t>(pos / nd);
        pos = std::fmod(pos, nd);
      } else {
        v.state = State::kFinished;
        ++i;
        break;
      }
    }
  }
  v.pos = pos;
  v.fade = fade;
  // After a full block the exact targets are stored, so rounding in the increments doesn't build
  // up; a block cut short keeps the values it reached.
  v.step = i >= frames ? step_target : step;
  v.gain = i >= frames ? gain_target : gain;
}

void Mixer::MixVoice(Voice& v, float* out, int frames) {
  const int64_t n = v.frames;
  if (const int16_t* d = v.data) {
    const int channels = v.channels;
    MixFrames(v, out, frames,
              [d, n, channels](int64_t i, int c) { return d[(i < n ? i : i - n) * channels + c]; });
    return;
  }
  // A streamed voice reads its window: stream frame stream_base + i holds the clip's frame i
  // (stream_base moves on by the clip's length at each loop).
  Stream& s = *v.stream;
  // Both bounds are read once per block. The slots between them that are still to be played can't
  // be overwritten meanwhile, because the reading position moves on only after the mixing.
  const int64_t begin = s.begin.load(std::memory_order_acquire);
  const int64_t end = s.end.load(std::memory_order_acquire);
  const int16_t* ring = s.ring.data();
  const int channels = v.channels;
  int64_t misses = 0;
  MixFrames(v, out, frames, [&](int64_t i, int c) -> int16_t {
    const int64_t f = v.stream_base + i;
    // A frame not in the window plays as silence. Misses count sample lookups, not frames: a
    // stereo frame missing with its successor adds 4.
    if (f < begin || f >= end) return ++misses, 0;
    return ring[(f % kStreamFrames) * channels + c];
  });
  s.reading.store(v.stream_base + static_cast<int64_t>(v.pos), std::memory_order_release);
  if (misses) stream_misses_.fetch_add(misses, std::memory_order_relaxed);
}

void Mixer::Render(float* out, int frames) {
  if (frames <= 0) return;
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.state != State::kActive) continue;
    if (v.data || v.stream)
      MixVoice(v, out, frames);
    else
      AdvanceVoice(v, frames);  // a clip without samples (see AudioClip) sounds as silence
  }
  // The master volume is ramped over the summed voices and reaches its target on the last frame:
  // from 0 to 1 in 4 frames it is 0.25, 0.5, 0.75, 1. Clamping comes last, so voices may exceed
  // full scale while being summed.
  const float inc = (master_target_ - master_current_) / frames;
  float master = master_current_;
  for (int i = 0; i < frames; ++i) {
    master += inc;
    out[2 * i] = std::clamp(out[2 * i] * master, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(out[2 * i + 1] * master, -1.0f, 1.0f);
  }
  master_current_ = master_target_;
}

}  // namespace engine::audio
