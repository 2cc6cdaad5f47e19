/*
 * Turns an instrument definition into samples, and reads such definitions from JSON. RenderNote
 * sends drum kinds to RenderDrum and the rest to RenderTonal; both take their length from
 * NoteLength and add into the buffer through a Writer, which handles pan, loop wrap and buffer
 * ends. All randomness comes from the caller's seed, so the same arguments add the same samples.
 * Pitch and filter settings change once per control block, while oscillators and the amplitude
 * envelope run on each sample.
 */
#include "engine/audio/synth/instrument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/clip.h"
#include "engine/audio/synth/json_read.h"

namespace engine::audio::synth {
namespace {

constexpr float kRate = static_cast<float>(kSampleRate);
constexpr int kControlBlock = 16;  // samples between pitch / filter coefficient updates

struct OscName {
  std::string_view name;
  Osc osc;
};
constexpr std::array<OscName, 11> kOscNames{{{"sine", Osc::kSine},
                                             {"triangle", Osc::kTriangle},
                                             {"saw", Osc::kSaw},
                                             {"square", Osc::kSquare},
                                             {"noise", Osc::kNoise},
                                             {"fm", Osc::kFm},
                                             {"kick", Osc::kKick},
                                             {"snare", Osc::kSnare},
                                             {"hat", Osc::kHat},
                                             {"clap", Osc::kClap},
                                             {"crackle", Osc::kCrackle}}};

// Decides which renderer and which length rule a kind gets. A new drum kind must be added here and
// in RenderDrum's switch; left out here, it would fall to RenderTonal's default and play as a
// sine.
bool IsDrum(Osc osc) {
  return osc == Osc::kKick || osc == Osc::kSnare || osc == Osc::kHat || osc == Osc::kClap;
}

// Smoothed random walk in -1..1, for pitch wobble and amplitude flutter.
class Drift {
 public:
  // k_ is the share of the gap to the target closed per control block, about 0.0021 for 1 Hz at 48
  // kHz.
  Drift(uint32_t seed, float rate_hz)
      : rng_(seed), k_(1.0f - std::exp(-kTwoPi * rate_hz / kRate * kControlBlock)) {}
  float Next() {  // once per control block
    // hold_ starts at 0, so the first call draws a target; each target then serves 1 to 8 calls.
    if (--hold_ <= 0) {
      target_ = rng_.Signed();
      hold_ = 1 + static_cast<int>(rng_.Unit() * 8);
    }
    value_ += (target_ - value_) * k_;
    return value_;
  }

 private:
  Rng rng_;
  float k_;
  float target_ = 0, value_ = 0;
  int hold_ = 0;
};

// Writes samples one after another from `start`, wrapping in a looping buffer.
class Writer {
 public:
  // Pan is equal-power, scaled so the centre leaves both sides at gain 1; hard left gives 1.414
  // and 0. A slot of -1 means there is nowhere to write.
  Writer(Buffer& out, int64_t start, float pan) : out_(out), slot_(out.Slot(start)) {
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.25f * kPi;
    gl_ = std::cos(angle) * 1.41421356f;
    gr_ = std::sin(angle) * 1.41421356f;
    // A note starting before a non-looping buffer loses its head, not its timing: with start -3,
    // three samples are dropped and the fourth lands on frame 0.
    if (start < 0 && !out.wrap) skip_ = -start;
  }
  // While skipping, slot_ is also -1, so skip_ must be checked too or an early note would end at
  // once.
  bool done() const { return slot_ < 0 && skip_ == 0; }
  void Put(float v) {
    if (skip_ > 0) {
      if (--skip_ == 0) slot_ = 0;
      return;
    }
    if (slot_ < 0) return;
    // Adds rather than overwrites, so notes overlap, and a note longer than its loop layers onto
    // itself.
    out_.l[slot_] += v * gl_;
    out_.r[slot_] += v * gr_;
    if (++slot_ >= out_.frames) slot_ = out_.wrap ? 0 : -1;
  }

 private:
  Buffer& out_;
  int64_t slot_;
  int64_t skip_ = 0;
  float gl_ = 1, gr_ = 1;
};

// Each sample runs oscillators, sub and noise, filter, amplitude envelope, then drive. The order
// matters: sub and noise are filtered too, and the drive sees the note's loudness, so louder notes
// distort more.
void RenderTonal(const InstrumentDef& d, float freq, float velocity, float gate, uint32_t seed,
                 int64_t start, Buffer& out) {
  const int64_t n = static_cast<int64_t>(NoteLength(d, gate) * kRate);
  Rng rng(seed * 2654435761u + 12345u);
  Envelope amp(d.amp, kRate, gate);
  Envelope fenv(d.filter_adsr, kRate, gate);
  Svf filter;
  // The seed is altered differently for each drift, so pitch wobble and amplitude flutter do not
  // move together.
  Drift wobble(seed ^ 0xa5a5a5a5u, d.wobble_rate);
  Drift flutter(seed ^ 0x5a5a5a5au, d.wobble_rate * 1.7f);
  Writer writer(out, start, d.pan);

  // The upper limit is the size of the phase and ratio arrays.
  const int unison = std::clamp(d.unison, 1, 8);
  std::array<float, 8> phase{}, ratio{};
  for (int u = 0; u < unison; ++u) {
    // detune is the whole spread in cents: three voices with detune 20 sit at -10, 0 and +10.
    const float cents =
        unison > 1 ? d.detune * (static_cast<float>(u) / (unison - 1) - 0.5f) : 0.0f;
    ratio[u] = std::exp2(cents / 1200.0f);
    // Stacked voices start at random phases so they do not all peak together; a single voice
    // starts at phase 0.
    phase[u] = unison > 1 ? rng.Unit() : 0.0f;
  }
  // Keeps the power about level as voices are added, since voices out of phase add as power rather
  // than amplitude.
  const float unison_gain = 1.0f / std::sqrt(static_cast<float>(unison));
  float sub_phase = 0, fm_phase = 0, vib_phase = 0;
  float glide = d.glide;
  // glide is an offset in semitones that falls to 1/e over glide_time. With no time given the
  // factor is 0, so the offset lasts just the first block.
  const float glide_k = d.glide_time > 0 ? std::exp(-kControlBlock / (d.glide_time * kRate)) : 0.0f;
  float fm_index = d.fm_index;
  // DecayCoefficient would return 0 for no decay time and kill the modulation after one sample;
  // here 0 means a constant index.
  const float fm_k = d.fm_decay > 0 ? DecayCoefficient(d.fm_decay, kRate) : 1.0f;
  // Scales the cutoff with the note relative to middle C: key_track 1 doubles it per octave, 0
  // leaves it fixed.
  const float key = d.key_track != 0 ? std::pow(freq / 261.63f, d.key_track) : 1.0f;
  const float drive = 1.0f + 4.0f * d.drive;
  // Rescales so a full-level input of 1 still comes out as 1: drive 0.25 multiplies by 2,
  // SoftClip(2) is about 0.984, and the norm is 1.016.
  const float drive_norm = d.drive > 0 ? 1.0f / SoftClip(drive) : 1.0f;
  // Chance of a pop on each sample, so density is the average number of pops per second.
  const float crackle_p = d.density / kRate;
  const float level = velocity * d.gain;

  float f = freq, dt = freq / kRate, amp_mod = 1.0f;
  // One loop per oscillator kind, so the per-sample work carries no kind switch.
  auto run = [&](auto kind) {
    constexpr Osc kOsc = decltype(kind)::value;
    for (int64_t i = 0; i < n && !writer.done(); ++i) {
      // Also runs at i = 0, which the filter needs: its coefficients are zero until Set is called.
      if (i % kControlBlock == 0) {
        float cents = glide * 100.0f;
        glide *= glide_k;
        if (d.vibrato > 0) {
          vib_phase += d.vibrato_rate * kControlBlock / kRate;
          cents += d.vibrato * SinTurns(vib_phase);
        }
        if (d.wobble > 0) cents += d.wobble * wobble.Next();
        // The drift stays within -1..1, so the gain moves between 1 - flutter and 1 and never
        // boosts.
        if (d.flutter > 0) amp_mod = 1.0f - d.flutter * 0.5f * (1.0f + flutter.Next());
        f = freq * std::exp2(cents / 1200.0f);
        dt = f / kRate;
        if (d.filter != FilterType::kNone) {
          float fe = 0;
          // Steps the envelope once per sample in the block, so its times stay in seconds; a
          // single step would run it 16 times too slowly.
          for (int k = 0; k < kControlBlock; ++k) fe = fenv.Next();
          // filter_env is in octaves: 2 with the envelope at 1 gives four times the cutoff. Set
          // limits the result to its usable range.
          filter.Set(d.cutoff * key * std::exp2(d.filter_env * fe), d.resonance, kRate);
        }
      }
      float s = 0;
      if constexpr (kOsc == Osc::kNoise) {
        s = rng.Signed();
      } else if constexpr (kOsc == Osc::kCrackle) {
        s = rng.Unit() < crackle_p ? rng.Signed() * (0.3f + 0.7f * rng.Unit()) : 0.0f;
      } else if constexpr (kOsc == Osc::kFm) {
        fm_phase += dt * d.fm_ratio;
        // One subtraction is enough while the step stays below 1, meaning the frequency is below
        // the sample rate. The other phases here rely on the same.
        if (fm_phase >= 1.0f) fm_phase -= 1.0f;
        // The index is in radians and SinTurns takes turns: an index of 2 swings the phase by up
        // to 0.318 turns.
        const float mod = SinTurns(fm_phase) * fm_index * (1.0f / kTwoPi);
        fm_index *= fm_k;
        for (int u = 0; u < unison; ++u) {
          phase[u] += dt * ratio[u];
          if (phase[u] >= 1.0f) phase[u] -= 1.0f;
          s += SinTurns(phase[u] + mod);
        }
        s *= unison_gain;
      } else {
        for (int u = 0; u < unison; ++u) {
          // Each voice needs its own step, because Saw and Square size their edge smoothing by it.
          const float pdt = dt * ratio[u];
          phase[u] += pdt;
          if (phase[u] >= 1.0f) phase[u] -= 1.0f;
          if constexpr (kOsc == Osc::kSine)
            s += SinTurns(phase[u]);
          else if constexpr (kOsc == Osc::kTriangle)
            s += Triangle(phase[u]);
          else if constexpr (kOsc == Osc::kSaw)
            s += Saw(phase[u], pdt);
          else
            s += Square(phase[u], pdt, d.pulse_width);
        }
        s *= unison_gain;
      }
      if (d.sub > 0) {
        // Half the step puts the sub an octave below the note; it follows glide and vibrato but
        // not the detune.
        sub_phase += dt * 0.5f;
        if (sub_phase >= 1.0f) sub_phase -= 1.0f;
        s += d.sub * SinTurns(sub_phase);
      }
      if (d.noise > 0) s += d.noise * rng.Signed();
      if (d.filter != FilterType::kNone) s = filter.Process(s, d.filter);
      float y = s * amp.Next() * level * amp_mod;
      if (d.drive > 0) y = SoftClip(y * drive) * drive_norm;
      writer.Put(y);
    }
  };
  switch (d.osc) {
    case Osc::kNoise:
      run(std::integral_constant<Osc, Osc::kNoise>{});
      break;
    case Osc::kCrackle:
      run(std::integral_constant<Osc, Osc::kCrackle>{});
      break;
    case Osc::kFm:
      run(std::integral_constant<Osc, Osc::kFm>{});
      break;
    case Osc::kTriangle:
      run(std::integral_constant<Osc, Osc::kTriangle>{});
      break;
    case Osc::kSaw:
      run(std::integral_constant<Osc, Osc::kSaw>{});
      break;
    case Osc::kSquare:
      run(std::integral_constant<Osc, Osc::kSquare>{});
      break;
    // Serves the sine; drum kinds do not get here, as RenderNote sends them elsewhere.
    default:
      run(std::integral_constant<Osc, Osc::kSine>{});
      break;
  }
}

// env falls 60 dB over d.decay and shapes the main part of each drum. Kick, snare and hat also
// ramp in over 24, 12 or 8 samples, so the hit does not start with a step.
void RenderDrum(const InstrumentDef& d, float velocity, uint32_t seed, int64_t start, Buffer& out) {
  const int64_t n = static_cast<int64_t>(NoteLength(d, 0) * kRate);
  Rng rng(seed * 2654435761u + 777u);
  Writer writer(out, start, d.pan);
  const float level = velocity * d.gain;
  const float body_k = DecayCoefficient(d.decay, kRate);
  Svf hp, lp;
  float env = 1.0f, phase = 0, phase2 = 0;
  switch (d.osc) {
    case Osc::kKick: {
      const float tune = d.tune > 0 ? d.tune : 48.0f;
      const float pitch_k = std::exp(-1.0f / (0.032f * kRate));
      const float click_k = DecayCoefficient(0.006f, kRate);
      lp.Set(3500.0f, 0.7f, kRate);
      // The pitch starts at 1 + 3.5 times the tune, so 216 Hz for 48, and drops toward it with a
      // 32 ms time constant.
      float sweep = 3.5f, click = d.tone;
      for (int64_t i = 0; i < n && !writer.done(); ++i) {
        phase += tune * (1.0f + sweep) / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        sweep *= pitch_k;
        const float c = lp.Process(rng.Signed(), FilterType::kLowPass) * click;
        click *= click_k;
        const float attack = std::min(1.0f, static_cast<float>(i) / 24.0f);
        // The envelope sits inside the clipper, so the loud start saturates and the tail turns
        // into a plain sine. level stays outside, so velocity changes loudness but not tone.
        writer.Put(SoftClip(1.6f * (SinTurns(phase) * env + c) * attack) * level);
        env *= body_k;
      }
      break;
    }
    case Osc::kSnare: {
      const float tune = d.tune > 0 ? d.tune : 185.0f;
      // The drum body rings for at most 0.12 s, so with a longer decay the noise outlasts it.
      const float tone_k = DecayCoefficient(std::min(d.decay, 0.12f), kRate);
      hp.Set(1400.0f, 0.7f, kRate);
      lp.Set(9000.0f, 0.7f, kRate);
      float tone_env = 1.0f;
      for (int64_t i = 0; i < n && !writer.done(); ++i) {
        phase += tune / kRate;
        // A ratio that is not a whole number keeps the second partial from sounding like a
        // harmonic of the first.
        phase2 += tune * 1.47f / kRate;
        if (phase >= 1.0f) phase -= 1.0f;
        if (phase2 >= 1.0f) phase2 -= 1.0f;
        const float body = (0.65f * SinTurns(phase) + 0.35f * SinTurns(phase2)) * tone_env;
        const float noise =
            lp.Process(hp.Process(rng.Signed(), FilterType::kHighPass), FilterType::kLowPass) * env;
        const float attack = std::min(1.0f, static_cast<float>(i) / 12.0f);
        // tone blends from pure body at 0 to pure noise at 1.
        writer.Put(((1.0f - d.tone) * body + d.tone * 1.6f * noise) * attack * level);
        tone_env *= tone_k;
        env *= body_k;
      }
      break;
    }
    case Osc::kHat: {
      // Six square waves at unrelated pitches sum to a metallic clang rather than a note; the
      // high-pass then keeps mainly their upper harmonics.
      static constexpr std::array<float, 6> kMetal{205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
      std::array<float, 6> ph{};
      const float tune = d.tune > 0 ? d.tune : 7000.0f;
      hp.Set(tune, 0.8f, kRate);
      // The low-pass follows the tune at 2.2 times, 15400 for 7000, until the cap takes over above
      // about 8180.
      lp.Set(std::min(tune * 2.2f, 18000.0f), 0.6f, kRate);
      for (int64_t i = 0; i < n && !writer.done(); ++i) {
        float metal = 0;
        for (size_t k = 0; k < kMetal.size(); ++k) {
          ph[k] += kMetal[k] * 1.7f / kRate;
          if (ph[k] >= 1.0f) ph[k] -= 1.0f;
          metal += ph[k] < 0.5f ? 1.0f : -1.0f;
        }
        const float src = (1.0f - d.tone) * metal * 0.25f + d.tone * rng.Signed();
        const float y = lp.Process(hp.Process(src, FilterType::kHighPass), FilterType::kLowPass);
        const float attack = std::min(1.0f, static_cast<float>(i) / 8.0f);
        writer.Put(y * env * attack * level * 1.5f);
        env *= body_k;
      }
      break;
    }
    case Osc::kClap: {
      const float tune = d.tune > 0 ? d.tune : 1100.0f;
      hp.Set(tune, 1.3f, kRate);
      const float burst_k = DecayCoefficient(0.010f, kRate);
      const int64_t spacing = static_cast<int64_t>(0.009f * kRate);
      float burst = 1.0f, tail = 0.0f;
      for (int64_t i = 0; i < n && !writer.done(); ++i) {
        // Three bursts 9 ms apart imitate several hands; each falls 60 dB in 10 ms, so it has
        // nearly gone when the next one restarts it. The longer tail takes over at 27 ms.
        if (i < 3 * spacing && i % spacing == 0) burst = 1.0f;
        if (i == 3 * spacing) tail = 0.8f;
        const float e = (i < 3 * spacing ? burst : 0.0f) + tail;
        burst *= burst_k;
        tail *= body_k;
        writer.Put(hp.Process(rng.Signed(), FilterType::kBandPass) * e * level * 2.0f);
      }
      break;
    }
    default:
      break;
  }
}

bool ReadEnvelope(const nlohmann::json& j, const std::string& where, EnvelopeDef& e,
                  std::string& error) {
  if (!j.is_array() || j.size() != 4) {
    error = where + ": expected [attack, decay, sustain, release]";
    return false;
  }
  // All four are checked before the first is stored, so a bad array leaves the envelope unchanged,
  // and get<float>() does not meet a type it throws on.
  for (const auto& v : j)
    if (!v.is_number()) return error = where + ": expected numbers", false;
  e.attack = j[0].get<float>();
  e.decay = j[1].get<float>();
  e.sustain = j[2].get<float>();
  e.release = j[3].get<float>();
  return true;
}

}  // namespace

float NoteLength(const InstrumentDef& d, float gate) {
  // Drums ignore the gate. The extra 30 ms leaves room for the clap's tail, which starts 27 ms in
  // and still needs its full decay.
  if (IsDrum(d.osc)) return d.decay + 0.03f;
  // A gate of 0.5 s with release 0.05 gives 0.55 s, by which time the release has fallen 60 dB. A
  // negative gate counts as 0.
  return std::max(gate, 0.0f) + std::max(d.amp.release, 0.001f);
}

void RenderNote(const InstrumentDef& def, float freq, float velocity, float gate, uint32_t seed,
                int64_t start, Buffer& out) {
  if (IsDrum(def.osc))
    RenderDrum(def, velocity, seed, start, out);
  else
    RenderTonal(def, freq, velocity, gate, seed, start, out);
}

// On failure returns false with the reason in `error`; `d` may by then be partly filled in, so
// callers should not use it.
bool ParseInstrument(const nlohmann::json& j, const std::string& where, InstrumentDef& d,
                     std::string& error) {
  if (!j.is_object()) return error = where + ": expected an instrument object", false;
  // Keep this list in step with the fields read below.
  if (!CheckKeys(j, where, {"osc",      "gain",        "pan",        "pulse_width", "unison",
                            "detune",   "sub",         "noise",      "fm_ratio",    "fm_index",
                            "fm_decay", "glide",       "glide_time", "vibrato",     "vibrato_rate",
                            "wobble",   "wobble_rate", "flutter",    "adsr",        "filter",
                            "drive",    "decay",       "tone",       "tune",        "density"},
                 error))
    return false;
  std::string osc = "sine";
  if (!ReadString(j, "osc", where, osc, error)) return false;
  auto it = std::find_if(kOscNames.begin(), kOscNames.end(),
                         [&](const OscName& o) { return o.name == osc; });
  if (it == kOscNames.end())
    return error = where + "/osc: unknown oscillator \"" + osc + "\"", false;
  d.osc = it->osc;
  // Defaults per drum kind; they must come before the reads below, or they would overwrite the
  // values from the JSON.
  if (d.osc == Osc::kHat) d.decay = 0.06f;
  if (d.osc == Osc::kKick) d.decay = 0.45f;
  if (d.osc == Osc::kSnare) d.tone = 0.6f, d.decay = 0.2f;
  if (d.osc == Osc::kClap) d.decay = 0.2f;
  // The chain stops at the first field that fails, so `error` describes that one.
  bool ok =
      ReadFloat(j, "gain", where, d.gain, error) && ReadFloat(j, "pan", where, d.pan, error) &&
      ReadFloat(j, "pulse_width", where, d.pulse_width, error) &&
      ReadInt(j, "unison", where, d.unison, error) &&
      ReadFloat(j, "detune", where, d.detune, error) && ReadFloat(j, "sub", where, d.sub, error) &&
      ReadFloat(j, "noise", where, d.noise, error) &&
      ReadFloat(j, "fm_ratio", where, d.fm_ratio, error) &&
      ReadFloat(j, "fm_index", where, d.fm_index, error) &&
      ReadFloat(j, "fm_decay", where, d.fm_decay, error) &&
      ReadFloat(j, "glide", where, d.glide, error) &&
      ReadFloat(j, "glide_time", where, d.glide_time, error) &&
      ReadFloat(j, "vibrato", where, d.vibrato, error) &&
      ReadFloat(j, "vibrato_rate", where, d.vibrato_rate, error) &&
      ReadFloat(j, "wobble", where, d.wobble, error) &&
      ReadFloat(j, "wobble_rate", where, d.wobble_rate, error) &&
      ReadFloat(j, "flutter", where, d.flutter, error) &&
      ReadFloat(j, "drive", where, d.drive, error) &&
      ReadFloat(j, "decay", where, d.decay, error) && ReadFloat(j, "tone", where, d.tone, error) &&
      ReadFloat(j, "tune", where, d.tune, error) &&
      ReadFloat(j, "density", where, d.density, error);
  if (!ok) return false;
  if (j.contains("adsr") && !ReadEnvelope(j["adsr"], where + "/adsr", d.amp, error)) return false;
  if (j.contains("filter")) {
    const auto& f = j["filter"];
    const std::string fw = where + "/filter";
    if (!f.is_object()) return error = fw + ": expected an object", false;
    if (!CheckKeys(f, fw, {"type", "cutoff", "q", "env", "key_track", "adsr"}, error)) return false;
    // A filter object starts out as a low-pass; with no filter object at all, d.filter is left as
    // it came in.
    std::string type = "lowpass";
    if (!ReadString(f, "type", fw, type, error)) return false;
    if (type == "lowpass")
      d.filter = FilterType::kLowPass;
    else if (type == "highpass")
      d.filter = FilterType::kHighPass;
    else if (type == "bandpass")
      d.filter = FilterType::kBandPass;
    else
      return error = fw + "/type: expected \"lowpass\", \"highpass\" or \"bandpass\"", false;
    if (!ReadFloat(f, "cutoff", fw, d.cutoff, error) ||
        !ReadFloat(f, "q", fw, d.resonance, error) ||
        !ReadFloat(f, "env", fw, d.filter_env, error) ||
        !ReadFloat(f, "key_track", fw, d.key_track, error))
      return false;
    if (f.contains("adsr") && !ReadEnvelope(f["adsr"], fw + "/adsr", d.filter_adsr, error))
      return false;
  }
  return true;
}

}  // namespace engine::audio::synth
