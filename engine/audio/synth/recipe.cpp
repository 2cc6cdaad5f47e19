/*
 * Turns a parsed JSON recipe into a finished audio clip. Synthesize checks the top-level keys,
 * reads the shared instruments and fixes the length in frames, then lets either the music
 * sequencer or RenderLayers add notes to two stereo buffers, a dry mix and a reverb send. The send
 * is run through the reverb into the mix, and the mix is folded, filtered, faded and levelled, in
 * that order, before it becomes interleaved or mono samples. Errors travel as a false or null
 * result plus a text that starts with the path of the offending key.
 */
#include "engine/audio/synth/recipe.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/audio/synth/buffer.h"
#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/effects.h"
#include "engine/audio/synth/instrument.h"
#include "engine/audio/synth/json_read.h"
#include "engine/audio/synth/music.h"

namespace engine::audio::synth {
namespace {

constexpr double kRate = kSampleRate;
constexpr float kMaxSeconds = 60.0f;

// Fills `out` from the optional "instruments" object, so a recipe without one is valid and leaves
// the map empty. The first definition that does not parse ends the reading; entries stored before
// it stay in `out`, which is harmless because Synthesize then gives up on the recipe.
bool ReadInstruments(const nlohmann::json& j, const std::string& where, Instruments& out,
                     std::string& error) {
  if (!j.contains("instruments")) return true;
  const auto& ij = j["instruments"];
  if (!ij.is_object()) return error = where + "/instruments: expected an object", false;
  for (auto it = ij.begin(); it != ij.end(); ++it) {
    InstrumentDef def;
    if (!ParseInstrument(it.value(), where + "/instruments/" + it.key(), def, error)) return false;
    out[it.key()] = def;
  }
  return true;
}

// Adds the notes of each layer to `mix` and, scaled by the layer's "reverb", to `send`. Both
// buffers must already have their final size and wrap mode, since start positions are resolved
// against them.
bool RenderLayers(const nlohmann::json& j, const std::string& where, const Instruments& instruments,
                  uint32_t seed, Buffer& mix, Buffer& send, std::string& error) {
  if (!j.contains("layers") || !j["layers"].is_array())
    return error = where + "/layers: expected an array of layers", false;
  const auto& layers = j["layers"];
  for (size_t i = 0; i < layers.size(); ++i) {
    const auto& lj = layers[i];
    const std::string lw = where + "/layers/" + std::to_string(i);
    if (!lj.is_object()) return error = lw + ": expected a layer object", false;
    if (!CheckKeys(lj, lw,
                   {"instrument", "at", "note", "freq", "gate", "velocity", "seed", "repeat",
                    "reverb", "preroll", "comment"},
                   error))
      return false;
    // The definition is a copy, whether it comes from the shared map or is written inline in the
    // layer, so work on one layer cannot alter the instrument another layer names.
    InstrumentDef def;
    if (lj.contains("instrument") && lj["instrument"].is_string()) {
      auto it = instruments.find(lj["instrument"].get<std::string>());
      if (it == instruments.end())
        return error = lw + "/instrument: unknown instrument \"" +
                       lj["instrument"].get<std::string>() + "\"",
               false;
      def = it->second;
    } else if (!lj.contains("instrument") ||
               !ParseInstrument(lj["instrument"], lw + "/instrument", def, error)) {
      // A missing "instrument" key reaches this point without a message, while a failed
      // ParseInstrument may have left a more exact one, which is kept.
      if (error.empty()) error = lw + "/instrument: expected a name or an instrument object";
      return false;
    }
    float at = 0, freq = 440, gate = 0.1f, velocity = 1, reverb = 0, preroll = 0;
    // The default seed is the layer's position plus one, so two identical layers still draw
    // different random numbers. Inserting a layer shifts the default seeds of those after it; an
    // explicit "seed" stays put.
    int layer_seed = static_cast<int>(i) + 1;
    std::string note;
    if (!ReadFloat(lj, "at", lw, at, error) || !ReadFloat(lj, "freq", lw, freq, error) ||
        !ReadFloat(lj, "gate", lw, gate, error) ||
        !ReadFloat(lj, "velocity", lw, velocity, error) ||
        !ReadFloat(lj, "reverb", lw, reverb, error) ||
        !ReadFloat(lj, "preroll", lw, preroll, error) ||
        !ReadInt(lj, "seed", lw, layer_seed, error) || !ReadString(lj, "note", lw, note, error))
      return false;
    // A note name wins over "freq" when both are given.
    if (!note.empty()) {
      const int n = NoteNumber(note);
      if (n < 0) return error = lw + "/note: unknown note \"" + note + "\"", false;
      freq = MidiToHz(static_cast<float>(n));
    }
    float every = 0, jitter = 0, pitch_jitter = 0;
    int count = 1;
    std::vector<float> accents{1.0f};
    if (lj.contains("repeat")) {
      const auto& rj = lj["repeat"];
      const std::string rw = lw + "/repeat";
      if (!rj.is_object()) return error = rw + ": expected an object", false;
      if (!CheckKeys(rj, rw, {"every", "count", "accents", "jitter", "pitch_jitter"}, error) ||
          !ReadFloat(rj, "every", rw, every, error) || !ReadInt(rj, "count", rw, count, error) ||
          !ReadFloat(rj, "jitter", rw, jitter, error) ||
          !ReadFloat(rj, "pitch_jitter", rw, pitch_jitter, error))
        return false;
      if (rj.contains("accents")) {
        accents.clear();
        for (const auto& a : rj["accents"]) {
          if (!a.is_number()) return error = rw + "/accents: expected numbers", false;
          accents.push_back(a.get<float>());
        }
        // An empty list falls back to a single gain of 1, because the accent lookup below takes k
        // modulo the list size and must not divide by zero.
        if (accents.empty()) accents.push_back(1.0f);
      }
      if (every <= 0 || count < 1 || count > 10000)
        return error = rw + ": expected \"every\" > 0 and \"count\" 1..10000", false;
    }
    // Mixes the recipe seed with the layer seed in unsigned arithmetic, where overflow wraps in a
    // defined way. Seed 1 and layer seed 1 give 31 + 1000003 = 1000034.
    Rng rng(seed * 31u + static_cast<uint32_t>(layer_seed) * 1000003u);
    Buffer* targets[2] = {&mix, &send};
    for (int k = 0; k < count; ++k) {
      const float accent = accents[static_cast<size_t>(k) % accents.size()];
      // The draws for gain, pitch and note seed are made in this order for every repeat, even with
      // both jitters at 0. Reordering them or making one conditional would change how existing
      // recipes sound.
      const float v = velocity * accent * (1.0f + jitter * rng.Signed());
      // Pitch jitter is in cents, 1200 to the octave: with a "pitch_jitter" of 1200, a draw of 0.5
      // multiplies the frequency by 2^0.5, about 1.414.
      const float f = freq * std::exp2(pitch_jitter * rng.Signed() / 1200.0f);
      // Computed from k rather than by adding `every` each time, so rounding does not build up: at
      // 0.5 with every 0.25, repeat 2 starts at 1.0 s.
      const int64_t start = static_cast<int64_t>(std::llround((at + k * every) * kRate));
      const uint32_t note_seed = rng.Next();
      if (preroll > 0) {
        // Starts `preroll` early and drops what falls before `at`, so filters and drifts
        // are settled when the layer is heard: a held tone then loops with no seam.
        const int64_t skip = static_cast<int64_t>(std::llround(preroll * kRate));
        // A scratch buffer that does not wrap, long enough for the preroll, the gate and the
        // instrument's tail; the extra frame makes up for the cast cutting off the fraction.
        Buffer note(static_cast<int64_t>(NoteLength(def, gate + preroll) * kRate) + 1, false);
        RenderNote(def, f, v, gate + preroll, note_seed, 0, note);
        for (Buffer* target : targets) {
          const float g = target == &send ? reverb : 1.0f;
          if (g <= 0) continue;
          int64_t slot = target->Slot(start);
          for (int64_t n = skip; n < note.frames && slot >= 0; ++n) {
            target->l[slot] += note.l[n] * g;
            target->r[slot] += note.r[n] * g;
            // At the end of the target a wrapping buffer continues from frame 0, while a flat one
            // sets the slot to -1, which ends the loop and drops the rest of the tail.
            if (++slot >= target->frames) slot = target->wrap ? 0 : -1;
          }
        }
        continue;
      }
      RenderNote(def, f, v, gate, note_seed, start, *targets[0]);
      if (reverb > 0) {
        // The wet copy reuses the pitch, velocity and seed of the dry note, so the reverb is fed
        // the same note at `reverb` times its gain.
        InstrumentDef wet = def;
        wet.gain *= reverb;
        RenderNote(wet, f, v, gate, note_seed, start, *targets[1]);
      }
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<AudioClip> Synthesize(const std::string& name, const nlohmann::json& j,
                                      std::string& error) {
  const std::string where = name + ".json";
  DenormalGuard no_denormals;
  if (!j.is_object()) return error = where + ": expected a recipe object", nullptr;
  if (!CheckKeys(j, where, {"type",    "channels", "loop",        "loop_crossfade", "seed",
                            "peak_db", "lowcut",   "instruments", "reverb",         "length",
                            "layers",  "bpm",      "bars",        "steps_per_bar",  "beats_per_bar",
                            "swing",   "chords",   "chord_bars",  "tracks",         "comment"},
                 error))
    return nullptr;
  std::string type;
  if (!ReadString(j, "type", where, type, error)) return nullptr;
  if (type != "music" && type != "sfx")
    return error = where + "/type: expected \"music\" or \"sfx\"", nullptr;
  const bool music = type == "music";
  int channels = music ? 2 : 1, seed = 1;
  bool loop = false;
  float crossfade = 0, peak_db = -1.0f, lowcut = 25.0f, length = 1.0f;
  if (!ReadInt(j, "channels", where, channels, error) || !ReadBool(j, "loop", where, loop, error) ||
      !ReadFloat(j, "loop_crossfade", where, crossfade, error) ||
      !ReadInt(j, "seed", where, seed, error) || !ReadFloat(j, "peak_db", where, peak_db, error) ||
      !ReadFloat(j, "lowcut", where, lowcut, error) ||
      !ReadFloat(j, "length", where, length, error))
    return nullptr;
  if (channels != 1 && channels != 2) return error = where + "/channels: expected 1 or 2", nullptr;
  if (peak_db > 0) return error = where + "/peak_db: expected a level at or below 0 dBFS", nullptr;
  Instruments instruments;
  if (!ReadInstruments(j, where, instruments, error)) return nullptr;

  int64_t frames = 0;
  if (music) {
    frames = MusicFrames(j, where, error);
    // MusicFrames has already set the error when it returns 0.
    if (frames == 0) return nullptr;
  } else {
    if (length <= 0 || length > kMaxSeconds)
      return error = where + "/length: expected 0..60 seconds", nullptr;
    frames = static_cast<int64_t>(std::llround(length * kRate));
  }
  // Checked before the buffers are allocated; it matters for music, whose length comes from the
  // music section instead of the range-checked "length".
  if (static_cast<double>(frames) > kMaxSeconds * kRate)
    return error = where + ": longer than 60 seconds", nullptr;
  // The crossfade counts only for loops: 0.5 s adds half a second of frames at the end, whereas a
  // one-shot clip with "loop_crossfade" gets none.
  const int64_t extra = loop && crossfade > 0 ? static_cast<int64_t>(crossfade * kRate) : 0;
  // A crossfaded loop is rendered flat and longer, then folded; any other loop wraps.
  Buffer mix(frames + extra, loop && extra == 0);
  Buffer send(frames + extra, loop && extra == 0);
  const bool ok =
      music ? RenderMusic(j, where, instruments, static_cast<uint32_t>(seed), mix, send, error)
            : RenderLayers(j, where, instruments, static_cast<uint32_t>(seed), mix, send, error);
  if (!ok) return nullptr;
  // Without a "reverb" section the send buffer is simply left out of the mix.
  if (j.contains("reverb")) {
    const auto& rj = j["reverb"];
    ReverbDef rev;
    const std::string rw = where + "/reverb";
    if (!rj.is_object() || !CheckKeys(rj, rw, {"size", "damp", "width"}, error) ||
        !ReadFloat(rj, "size", rw, rev.size, error) ||
        !ReadFloat(rj, "damp", rw, rev.damp, error) ||
        !ReadFloat(rj, "width", rw, rev.width, error)) {
      if (error.empty()) error = rw + ": expected an object";
      return nullptr;
    }
    AddReverb(send, rev, mix);
  }
  // Folding comes first so that the later steps see the final loop. Normalize comes last because
  // the filter and the fade both change the peak.
  if (extra > 0) CrossfadeLoop(mix, frames);
  HighPass(mix, lowcut);
  if (!loop) FadeOutEnd(mix, 0.004f);
  Normalize(mix, peak_db);

  // Sized from mix.frames, read only after the folding step.
  std::vector<float> samples(static_cast<size_t>(mix.frames * channels));
  for (int64_t i = 0; i < mix.frames; ++i) {
    if (channels == 2) {
      samples[2 * i] = mix.l[i];
      samples[2 * i + 1] = mix.r[i];
    } else {
      // The mean of both sides, so opposite signals cancel: 0.8 and -0.8 give 0.
      samples[i] = 0.5f * (mix.l[i] + mix.r[i]);
    }
  }
  if (channels == 1) {
    // Mono folding may lower the peak; bring it back to the asked level.
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    if (peak > 0) {
      // Converts decibels to a linear peak: -6 dB is about 0.501, so a measured peak of 0.25 gives
      // a gain of about 2. Silence skips this, which avoids dividing by zero.
      const float g = std::pow(10.0f, peak_db / 20.0f) / peak;
      for (float& s : samples) s *= g;
    }
  }
  return std::make_shared<AudioClip>(name, channels, std::move(samples));
}

}  // namespace engine::audio::synth
