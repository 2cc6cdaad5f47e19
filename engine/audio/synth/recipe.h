// Recipes: the JSON descriptions clips are synthesised from (content/audio/NAME.json).
//
// Every recipe:
//   "type": "music" | "sfx"     a sequenced loop (music.h) or timed layers of notes
//   "channels": 1 | 2            default: 2 for music, 1 for sfx
//   "loop": bool                 a looping clip: notes and echoes crossing the end wrap to
//                                the start, effects are warmed on the loop's end
//   "loop_crossfade": seconds    (sfx loops of noise) render this much more and crossfade it
//                                over the start
//   "seed": int                  all randomness comes from it
//   "peak_db": number            the clip is normalised to this peak (default -1 dBFS)
//   "lowcut": Hz                 high-pass that removes DC and rumble (default 25)
//   "instruments": {NAME: instrument}   see instrument.h
//   "reverb": {"size", "damp", "width"} the room the tracks' "reverb" sends feed
// sfx adds "length" (seconds) and "layers": [{"instrument": NAME or {...}, "at": seconds,
//   "note": "C5" or "freq": Hz, "gate": seconds, "velocity", "seed", "reverb" (send),
//   "preroll": seconds rendered before "at" and dropped (held tones in loops: settled filters),
//   "repeat": {"every": seconds, "count", "accents": [gains cycled], "jitter": 0..1 gain,
//              "pitch_jitter": cents}}].
// Synthesis is deterministic: the same recipe gives the same samples on every run.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/clip.h"

namespace engine::audio::synth {

// Makes the clip `name` from a parsed recipe; nullptr with `error` (naming the key) when the
// recipe does not fit.
std::shared_ptr<AudioClip> Synthesize(const std::string& name, const nlohmann::json& recipe,
                                      std::string& error);

}  // namespace engine::audio::synth
