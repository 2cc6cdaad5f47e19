// Instruments: how one note sounds. A tonal voice (sine, triangle, saw, square, noise or
// two-operator FM, with unison detune, a sub octave, pitch glide, vibrato, random pitch
// wobble, an enveloped state-variable filter, drive and pan) or a drum voice (kick, snare,
// hat, clap) or crackle (sparse random impulses). Recipes describe instruments in JSON;
// the keys are listed beside ParseInstrument in instrument.cpp.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/synth/buffer.h"
#include "engine/audio/synth/dsp.h"

namespace engine::audio::synth {

enum class Osc {
  kSine,
  kTriangle,
  kSaw,
  kSquare,
  kNoise,
  kFm,
  kKick,
  kSnare,
  kHat,
  kClap,
  kCrackle
};

struct InstrumentDef {
  Osc osc = Osc::kSine;
  float gain = 1.0f;
  float pan = 0.0f;  // -1 left .. 1 right
  float pulse_width = 0.5f;
  int unison = 1;
  float detune = 0.0f;  // cents between the outermost unison voices
  float sub = 0.0f;     // level of a sine an octave below
  float noise = 0.0f;   // level of white noise mixed into the oscillator
  float fm_ratio = 2.0f;
  float fm_index = 0.0f;
  float fm_decay = 0.0f;  // seconds for the index to fall 60 dB; 0 = constant
  float glide = 0.0f;     // semitones above the note at the start
  float glide_time = 0.05f;
  float vibrato = 0.0f;  // cents
  float vibrato_rate = 5.0f;
  float wobble = 0.0f;  // cents of smoothed random pitch drift
  float wobble_rate = 6.0f;
  float flutter = 0.0f;  // 0..1 smoothed random amplitude modulation
  EnvelopeDef amp{0.002f, 0.3f, 1.0f, 0.08f};
  FilterType filter = FilterType::kNone;
  float cutoff = 20000.0f;
  float resonance = 0.707f;  // filter Q
  float filter_env = 0.0f;   // octaves the filter envelope adds at its peak
  float key_track = 0.0f;    // 1 = cutoff follows the note's pitch
  EnvelopeDef filter_adsr{0.001f, 0.3f, 0.0f, 0.2f};
  float drive = 0.0f;  // soft saturation amount
  // Drum voices: decay in seconds, tone 0..1 (kick click, snare tone/noise balance, hat
  // brightness), tune in Hz (0 = the voice's default).
  float decay = 0.3f;
  float tone = 0.5f;
  float tune = 0.0f;
  float density = 200.0f;  // crackle impulses per second
};

// Reads an instrument; false with `error` naming the key at `where` when it does not fit.
bool ParseInstrument(const nlohmann::json& j, const std::string& where, InstrumentDef& out,
                     std::string& error);

// Renders one note of `gate` seconds (plus its release) starting at `start` frames into
// `out`, added to what is there. Deterministic for a given seed.
void RenderNote(const InstrumentDef& def, float freq, float velocity, float gate, uint32_t seed,
                int64_t start, Buffer& out);

// The length of a note of `gate` seconds, release included.
float NoteLength(const InstrumentDef& def, float gate);

}  // namespace engine::audio::synth
