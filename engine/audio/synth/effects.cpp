/*
 * Shapes whole sample buffers after notes are rendered: echoes, reverb, high-pass, ducking, loop
 * folding, end fade and level. Effects with memory pass a per-frame lambda to ProcessLooped and
 * keep their delay lines or filters outside it, so the state built in the warm-up carries into the
 * real pass. Duck works out its state at the loop start directly instead.
 */
#include "engine/audio/synth/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/audio/synth/dsp.h"

namespace engine::audio::synth {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);

// Runs `process(l, r) -> void` over the buffer in place; a looping buffer first warms the
// effect's state on its last `warm` frames (on copies, so the samples stay untouched).
template <class F>
void ProcessLooped(Buffer& b, int64_t warm, F&& process) {
  if (b.wrap) {
    // At most one pass is replayed; state that lasts longer than the loop is built from that
    // single pass.
    warm = std::min(warm, b.frames);
    for (int64_t i = b.frames - warm; i < b.frames; ++i) {
      float l = b.l[i], r = b.r[i];
      process(l, r);
    }
  }
  for (int64_t i = 0; i < b.frames; ++i) process(b.l[i], b.r[i]);
}

// Feedback comb: a sample returns `length` frames later, and its low-passed copy is fed back in.
// `length` must be at least 1.
class Comb {
 public:
  explicit Comb(int length) : line_(static_cast<size_t>(length)) {}
  float Process(float in, float feedback, float damp) {
    const float out = line_[pos_];
    // A higher damp leans more on the stored value, so the highs die first as the sound
    // recirculates.
    store_ = out * (1.0f - damp) + store_ * damp;
    line_[pos_] = in + store_ * feedback;
    if (++pos_ >= line_.size()) pos_ = 0;
    return out;
  }

 private:
  std::vector<float> line_;
  size_t pos_ = 0;
  float store_ = 0;
};

// Thickens the comb output into denser echoes: an impulse of 1 leaves as -1 at once, then 1, 0.5,
// 0.25 and so on, every `length` frames.
class Allpass {
 public:
  explicit Allpass(int length) : line_(static_cast<size_t>(length)) {}
  float Process(float in) {
    const float buffered = line_[pos_];
    const float out = buffered - in;
    line_[pos_] = in + buffered * 0.5f;
    if (++pos_ >= line_.size()) pos_ = 0;
    return out;
  }

 private:
  std::vector<float> line_;
  size_t pos_ = 0;
};

}  // namespace

void ApplyDelay(Buffer& b, const DelayDef& def) {
  if (def.seconds <= 0 || def.mix <= 0) return;
  const size_t length = std::max<size_t>(1, static_cast<size_t>(def.seconds * kRate));
  std::vector<float> dl(length), dr(length);
  size_t pos = 0;
  // Staying below 1 makes the echoes die out and keeps the logarithm below negative.
  const float fb = std::clamp(def.feedback, 0.0f, 0.95f);
  // Echoes fall 60 dB after log(0.001)/log(fb) repeats.
  const float repeats = fb > 0.01f ? std::log(0.001f) / std::log(fb) : 1.0f;
  // With feedback 0.3 this is about 5.7 delay lengths. Ping-pong needs no more, since each
  // crossing also scales by fb.
  const int64_t warm = static_cast<int64_t>(repeats * length) + 1;
  ProcessLooped(b, warm, [&](float& l, float& r) {
    // Both lines are read before either is written, because ping-pong feeds each from the other.
    const float el = dl[pos], er = dr[pos];
    if (def.ping_pong) {
      // Only the left line takes input, so echoes alternate: left at mix, right at mix * fb, left
      // at mix * fb * fb.
      dl[pos] = (l + r) * 0.5f + er * fb;
      dr[pos] = el * fb;
    } else {
      dl[pos] = l + el * fb;
      dr[pos] = r + er * fb;
    }
    if (++pos >= length) pos = 0;
    l += el * def.mix;
    r += er * def.mix;
  });
}

void AddReverb(const Buffer& send, const ReverbDef& def, Buffer& out) {
  static constexpr std::array<int, 4> kCombs{1214, 1293, 1390, 1476};
  static constexpr std::array<int, 2> kAllpasses{605, 480};
  constexpr int kSpread = 25;
  std::vector<Comb> combs_l, combs_r;
  std::vector<Allpass> ap_l, ap_r;
  // The right side's lines are 25 frames longer, so a mono send still comes out differently on
  // each side.
  for (int c : kCombs) combs_l.emplace_back(c), combs_r.emplace_back(c + kSpread);
  for (int a : kAllpasses) ap_l.emplace_back(a), ap_r.emplace_back(a + kSpread);
  // Maps size 0..1 to 0.7..0.98, always below 1 so the combs decay.
  const float feedback = 0.7f + 0.28f * std::clamp(def.size, 0.0f, 1.0f);
  const float damp = 0.1f + 0.8f * std::clamp(def.damp, 0.0f, 1.0f);
  const float wet1 = 0.5f * (1.0f + def.width), wet2 = 0.5f * (1.0f - def.width);
  // The tail falls 60 dB after about this many comb round trips.
  const int64_t warm = static_cast<int64_t>(std::log(0.001f) / std::log(feedback) * kCombs[3]);
  Buffer wet(send.frames, send.wrap);
  wet.l = send.l;
  wet.r = send.r;
  ProcessLooped(wet, warm, [&](float& l, float& r) {
    const float in = (l + r) * 0.25f;
    float yl = 0, yr = 0;
    for (size_t i = 0; i < kCombs.size(); ++i) {
      yl += combs_l[i].Process(in, feedback, damp);
      yr += combs_r[i].Process(in, feedback, damp);
    }
    for (size_t i = 0; i < kAllpasses.size(); ++i) {
      yl = ap_l[i].Process(yl);
      yr = ap_r[i].Process(yr);
    }
    // Width 1 gives weights 1 and 0, keeping the sides apart; width 0 gives 0.5 and 0.5, which is
    // mono.
    l = yl * wet1 + yr * wet2;
    r = yr * wet1 + yl * wet2;
  });
  for (int64_t i = 0; i < out.frames && i < wet.frames; ++i) {
    out.l[i] += wet.l[i];
    out.r[i] += wet.r[i];
  }
}

void HighPass(Buffer& b, float cutoff) {
  if (cutoff <= 0) return;
  Svf fl, fr;
  fl.Set(cutoff, 0.707f, kRate);
  fr.Set(cutoff, 0.707f, kRate);
  // The warm-up covers eight periods of the cutoff, so a lower cutoff gets a longer one.
  ProcessLooped(b, static_cast<int64_t>(kRate * 8.0f / cutoff) + 1, [&](float& l, float& r) {
    l = fl.Process(l, FilterType::kHighPass);
    r = fr.Process(r, FilterType::kHighPass);
  });
}

void Duck(Buffer& b, const int64_t* hits, size_t hit_count, float amount, float recover) {
  if (amount <= 0 || hit_count == 0) return;
  const float ramp = 0.004f * kRate;
  const float k = std::exp(-1.0f / (recover * kRate));
  // Before the first hit a loop still feels the last one (from the previous pass).
  size_t next = 0;
  // A last hit at 36000 in a loop of 48000 counts as frame -12000. Without wrap, half of INT64_MIN
  // is far in the past yet leaves room for i - last not to overflow.
  int64_t last = b.wrap ? hits[hit_count - 1] - b.frames : INT64_MIN / 2;
  float depth = b.wrap ? std::pow(k, static_cast<float>(-last)) : 0.0f;  // exp decay since `last`
  for (int64_t i = 0; i < b.frames; ++i) {
    if (next < hit_count && hits[next] <= i) {
      last = hits[next++];
      depth = 1.0f;
    }
    const float dt = static_cast<float>(i - last);
    // The 4 ms ramp into each dip keeps the gain change smooth.
    const float g = 1.0f - amount * (dt < ramp ? depth * dt / ramp : depth);
    depth *= k;
    b.l[i] *= g;
    b.r[i] *= g;
  }
}

void CrossfadeLoop(Buffer& b, int64_t loop_frames) {
  const int64_t x = std::min(b.frames - loop_frames, loop_frames);
  // Folding 100 frames to 80 fades frames 80..99 out over 0..19, so after frame 79 the loop
  // continues with what followed it.
  for (int64_t i = 0; i < x; ++i) {
    const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(x);
    const float gin = std::sin(0.5f * kPi * t), gout = std::cos(0.5f * kPi * t);
    b.l[i] = b.l[i] * gin + b.l[loop_frames + i] * gout;
    b.r[i] = b.r[i] * gin + b.r[loop_frames + i] * gout;
  }
  b.frames = loop_frames;
  b.l.resize(static_cast<size_t>(loop_frames));
  b.r.resize(static_cast<size_t>(loop_frames));
  // Effects applied from here on treat the buffer as a loop and warm up.
  b.wrap = true;
}

void FadeOutEnd(Buffer& b, float seconds) {
  const int64_t n = std::min<int64_t>(b.frames, static_cast<int64_t>(seconds * kRate));
  for (int64_t i = 0; i < n; ++i) {
    // i counts back from the end, so the very last frame gets gain 0.
    const float g = static_cast<float>(i) / static_cast<float>(n);
    b.l[b.frames - 1 - i] *= g;
    b.r[b.frames - 1 - i] *= g;
  }
}

float Normalize(Buffer& b, float peak_db) {
  float peak = 0;
  for (int64_t i = 0; i < b.frames; ++i)
    peak = std::max({peak, std::fabs(b.l[i]), std::fabs(b.r[i])});
  // Silence has no peak to scale by and stays as it is.
  if (peak <= 0) return 1.0f;
  const float gain = std::pow(10.0f, peak_db / 20.0f) / peak;
  for (int64_t i = 0; i < b.frames; ++i) b.l[i] *= gain, b.r[i] *= gain;
  return gain;
}

}  // namespace engine::audio::synth
