// Synthesis building blocks: a seeded noise source, band-limited oscillators, envelopes and
// a state-variable filter. Small, inline and allocation-free; used only while clips are
// made (start-up or first use), never on the audio thread.
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define TRUCK_AUDIO_HAS_MXCSR 1
#endif

namespace engine::audio::synth {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

// Flushes denormal floats to zero on this thread while it lives. Decaying filter and reverb
// tails otherwise crawl through denormals, which x86 handles many times slower (ARM64 does
// not need it).
class DenormalGuard {
 public:
#ifdef TRUCK_AUDIO_HAS_MXCSR
  DenormalGuard() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }  // FTZ | DAZ
  ~DenormalGuard() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#endif
};

// xorshift32: the same seed gives the same noise on every machine.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [0, 1).
  float Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
  // Uniform in [-1, 1).
  float Signed() { return Unit() * 2.0f - 1.0f; }

 private:
  uint32_t state_;
};

// sin(2*pi*turns) for any turns; polynomial, error below 2e-5.
inline float SinTurns(float turns) {
  float p = turns - std::floor(turns + 0.5f);  // [-0.5, 0.5)
  float x = p * kTwoPi;
  if (x > 0.5f * kPi)
    x = kPi - x;
  else if (x < -0.5f * kPi)
    x = -kPi - x;
  const float x2 = x * x;
  return x * (1.0f + x2 * (-1.6666667e-1f +
                           x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
}

// The polyBLEP correction for a step at phase 0 of a phase in [0, 1) advancing by dt.
inline float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

inline float Saw(float phase, float dt) {
  return 2.0f * phase - 1.0f - PolyBlep(phase, dt);
}

inline float Square(float phase, float dt, float width) {
  float v = phase < width ? 1.0f : -1.0f;
  v += PolyBlep(phase, dt);
  float shifted = phase - width;
  if (shifted < 0) shifted += 1.0f;
  v -= PolyBlep(shifted, dt);
  return v;
}

inline float Triangle(float phase) {
  return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
}

// Seconds to fall by 60 dB -> per-sample multiplier.
inline float DecayCoefficient(float seconds, float rate) {
  if (seconds <= 0) return 0.0f;
  return std::exp(-6.9077553f / (seconds * rate));
}

// Attack (linear), decay toward the sustain level, release after the gate; times in seconds,
// decay and release to -60 dB.
struct EnvelopeDef {
  float attack = 0.002f;
  float decay = 0.2f;
  float sustain = 1.0f;
  float release = 0.05f;
};

class Envelope {
 public:
  Envelope(const EnvelopeDef& def, float rate, float gate_seconds)
      : def_(def),
        attack_step_(def.attack > 0 ? 1.0f / (def.attack * rate) : 1.0f),
        decay_k_(DecayCoefficient(def.decay, rate)),
        release_k_(DecayCoefficient(def.release, rate)),
        gate_frames_(static_cast<int64_t>(gate_seconds * rate)) {}
  float Next() {
    if (frame_ < gate_frames_) {
      if (attacking_) {
        level_ += attack_step_;
        if (level_ >= 1.0f) level_ = 1.0f, attacking_ = false;
      } else {
        level_ = def_.sustain + (level_ - def_.sustain) * decay_k_;
      }
    } else {
      level_ *= release_k_;
    }
    ++frame_;
    return level_;
  }

 private:
  EnvelopeDef def_;
  float attack_step_, decay_k_, release_k_;
  int64_t gate_frames_;
  int64_t frame_ = 0;
  float level_ = 0.0f;
  bool attacking_ = true;
};

enum class FilterType { kNone, kLowPass, kHighPass, kBandPass };

// Topology-preserving state-variable filter (stable under fast cutoff changes).
class Svf {
 public:
  void Set(float cutoff, float q, float rate) {
    const float nyquist_guard = 0.45f * rate;
    cutoff = cutoff < 10.0f ? 10.0f : (cutoff > nyquist_guard ? nyquist_guard : cutoff);
    g_ = std::tan(kPi * cutoff / rate);
    k_ = 1.0f / (q > 0.05f ? q : 0.05f);
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
  }
  float Process(float v0, FilterType type) {
    const float v3 = v0 - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    switch (type) {
      case FilterType::kLowPass:
        return v2;
      case FilterType::kHighPass:
        return v0 - k_ * v1 - v2;
      case FilterType::kBandPass:
        return v1;
      case FilterType::kNone:
        break;
    }
    return v0;
  }

 private:
  float g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0;
  float ic1_ = 0, ic2_ = 0;
};

inline float MidiToHz(float note) {
  return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

inline float SoftClip(float x) {
  // tanh-like, cheap, exact 0 at 0 and smooth.
  if (x > 3.0f) return 1.0f;
  if (x < -3.0f) return -1.0f;
  const float x2 = x * x;
  return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

}  // namespace engine::audio::synth
