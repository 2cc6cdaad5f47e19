// Music: a step sequencer over a chord progression, rendered into a (looping) buffer.
//
//   "bpm", "bars", "steps_per_bar" (16), "beats_per_bar" (4), "swing" (0..0.5 of a step),
//   "chords": ["Am", "F", "C", "G7", ...] one per "chord_bars" bars (1), cycled,
//   "tracks": [{
//     "instrument": NAME,
//     one of "pattern" (drums: X accent, x hit, g ghost, . rest),
//            "degrees" (chord tones: 1 3 5 7 root/third/fifth/seventh, 8 octave, 0 octave
//                       below, 2 4 6 ninth/fourth/sixth; - tie; . rest),
//            "chord" (x plays the chord voiced around "center"; - tie; . rest),
//            "melody" (note names "E5", - tie, . rest, separated by spaces),
//     a string or an array of strings (bars) cycled over the song;
//     "octave" (degrees: 2), "center" (chord: MIDI 64), "transpose", "gate" (0.9 of the
//     notes' steps), "velocity" (1), "humanize" (0..1 velocity spread), "gain",
//     "delay": {"steps", "feedback", "mix", "ping_pong"}, "reverb" (send 0..1),
//     "sidechain" (its hits duck the others), "duck" (0..1), "duck_release" (seconds)}]
#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/synth/buffer.h"
#include "engine/audio/synth/instrument.h"

namespace engine::audio::synth {

using Instruments = std::map<std::string, InstrumentDef>;

// The loop length in frames the music section asks for; 0 with `error` when it is unfit.
int64_t MusicFrames(const nlohmann::json& j, const std::string& where, std::string& error);

// Renders the tracks into `mix` (sized by MusicFrames) and their reverb sends into `send`.
bool RenderMusic(const nlohmann::json& j, const std::string& where, const Instruments& instruments,
                 uint32_t seed, Buffer& mix, Buffer& send, std::string& error);

// MIDI note of a name like "C4", "F#3", "Bb2" (C4 = 60); -1 when it is not one.
int NoteNumber(const std::string& name);

}  // namespace engine::audio::synth
