/*
 * Turns a JSON song description into stereo audio with a step sequencer. MusicFrames checks the
 * timing fields and yields the song's length; RenderMusic reads the same fields again without
 * range checks, so it relies on MusicFrames having accepted the JSON first. RenderMusic resolves
 * the chords, collects the side-chain hits of the whole song, then renders one track at a time
 * into a shared scratch buffer, applies delay and ducking there, and adds the result to the dry
 * mix and the reverb send. Patterns and chord lists shorter than the song repeat.
 */
#include "engine/audio/synth/music.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/clip.h"
#include "engine/audio/synth/effects.h"
#include "engine/audio/synth/json_read.h"

namespace engine::audio::synth {
namespace {

// A double, so step lengths keep their fraction of a frame until a position is finally rounded.
constexpr double kRate = kSampleRate;

// Invariant: `intervals` holds at least three entries, because DegreeOffset reads indices 1 and 2
// without checking the size.
struct Chord {
  int root = 0;                // pitch class 0..11
  std::vector<int> intervals;  // semitones above the root, root first
};

// Splits the name into a letter, an optional # or b, and a quality that must match the table
// exactly, case included. `out` is written only on success. "Bbm7" gives 11 - 1 = 10 as root with
// intervals 0, 3, 7, 10.
bool ParseChord(const std::string& s, Chord& out) {
  if (s.empty()) return false;
  // A letter's index is its pitch class: C 0, D 2, E 4, F 5, G 7, A 9, B 11. The spaces hold the
  // places of the black keys.
  static const char* kLetters = "C D EF G A B";
  const char* p = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(s[0])));
  // A name starting with a space would match one of the placeholders, so that case is refused
  // here.
  if (!p || *p == ' ') return false;
  int root = static_cast<int>(p - kLetters);
  size_t i = 1;
  if (i < s.size() && s[i] == '#')
    root += 1, ++i;
  else if (i < s.size() && s[i] == 'b')
    root -= 1, ++i;
  const std::string q = s.substr(i);
  struct Quality {
    const char* name;
    std::vector<int> iv;
  };
  // A fourth entry is what degree '7' plays, whatever its interval: 10 for "7", but 9 for "6" and
  // 14 for "add9". New rows need at least three intervals.
  static const std::vector<Quality> kQualities = {
      {"", {0, 4, 7}},          {"m", {0, 3, 7}},      {"7", {0, 4, 7, 10}},
      {"maj7", {0, 4, 7, 11}},  {"m7", {0, 3, 7, 10}}, {"sus2", {0, 2, 7}},
      {"sus4", {0, 5, 7}},      {"dim", {0, 3, 6}},    {"add9", {0, 4, 7, 14}},
      {"madd9", {0, 3, 7, 14}}, {"6", {0, 4, 7, 9}},   {"m6", {0, 3, 7, 9}}};
  for (const Quality& k : kQualities)
    if (q == k.name) {
      // Wraps accidentals that leave the octave: Cb is -1 and becomes 11, B# is 12 and becomes 0.
      out.root = (root + 12) % 12;
      out.intervals = k.iv;
      return true;
    }
  return false;
}

// Degrees 3, 5 and 7 come from the chord, so one pattern adapts as the harmony moves: '3' is 4
// semitones on C, 3 on Cm and 5 on Csus4. Degrees 2, 4 and 6 are fixed distances from the root,
// with 2 placed above the octave.
int DegreeOffset(const Chord& c, char d) {
  switch (d) {
    case '1':
      return 0;
    case '3':
      return c.intervals[1];
    case '5':
      return c.intervals[2];
    case '7':
      // A plain triad has no fourth note, so '7' falls back to the octave.
      return c.intervals.size() > 3 ? c.intervals[3] : 12;
    case '8':
      return 12;
    case '0':
      return -12;
    case '2':
      return 14;
    case '4':
      return 5;
    case '6':
      return 9;
    default:
      return 0;
  }
}

// A pattern as one token per step: characters (spaces and bar lines skipped) or, for
// melodies, words.
bool ReadTokens(const nlohmann::json& v, bool words, std::vector<std::string>& out) {
  // Array elements are joined into one token list, so a long pattern can be split into a string
  // per bar. The boundaries between strings carry no timing.
  std::vector<std::string> parts;
  if (v.is_string()) {
    parts.push_back(v.get<std::string>());
  } else if (v.is_array()) {
    for (const auto& p : v) {
      if (!p.is_string()) return false;
      parts.push_back(p.get<std::string>());
    }
  } else {
    return false;
  }
  for (const std::string& p : parts) {
    if (words) {
      // A bar line is dropped only when it stands as its own word; "C4|" stays one token and later
      // fails as a note name.
      std::istringstream in(p);
      std::string w;
      while (in >> w)
        if (w != "|") out.push_back(w);
    } else {
      for (char c : p)
        if (c != ' ' && c != '|') out.emplace_back(1, c);
    }
  }
  // Success guarantees at least one token. Callers index with a modulo by the token count, so an
  // empty list has to fail here.
  return !out.empty();
}

enum class TrackKind { kPattern, kDegrees, kChord, kMelody };

// Mixes three numbers into a repeatable seed using unsigned arithmetic, which wraps on overflow. A
// result of zero is replaced by 1.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u) * 0x85ebca6bu ^ (c + 0x165667b1u) * 0xc2b2ae35u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h ? h : 1u;
}

}  // namespace

// Converts a name to its MIDI number: "C4" is 12 * 5 + 0 = 60 and "Bb3" is 12 * 4 + 10 = 58. The
// octave is a single digit with an optional minus, so "C-1" is 0. Malformed names give -1.
int NoteNumber(const std::string& name) {
  if (name.size() < 2) return -1;
  static const char* kLetters = "C D EF G A B";
  const char* p = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(name[0])));
  if (!p || *p == ' ') return -1;
  int pc = static_cast<int>(p - kLetters);
  size_t i = 1;
  if (name[i] == '#')
    ++pc, ++i;
  else if (name[i] == 'b')
    --pc, ++i;
  // An accidental may have used up the last character, as in "C#", leaving no octave to read.
  if (i >= name.size()) return -1;
  bool negative = name[i] == '-';
  if (negative) ++i;
  if (i >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])) ||
      i + 1 != name.size())
    return -1;
  int octave = (name[i] - '0') * (negative ? -1 : 1);
  return 12 * (octave + 1) + pc;
}

// Returns 0 with `error` set on bad input. With the defaults a step lasts 60 / 120 * 4 / 16 =
// 0.125 s, so 4 bars of 16 steps make 8 s.
int64_t MusicFrames(const nlohmann::json& j, const std::string& where, std::string& error) {
  float bpm = 120;
  int bars = 4, steps_per_bar = 16, beats_per_bar = 4;
  if (!ReadFloat(j, "bpm", where, bpm, error) || !ReadInt(j, "bars", where, bars, error) ||
      !ReadInt(j, "steps_per_bar", where, steps_per_bar, error) ||
      !ReadInt(j, "beats_per_bar", where, beats_per_bar, error))
    return 0;
  if (bpm < 20 || bpm > 400 || bars < 1 || bars > 64 || steps_per_bar < 1 || steps_per_bar > 64 ||
      beats_per_bar < 1) {
    error = where + ": bpm 20..400, bars 1..64 and steps_per_bar 1..64 expected";
    return 0;
  }
  // Evaluated left to right in double. Grouping beats_per_bar / steps_per_bar first would be
  // integer division and give 0 for 4 / 16.
  const double step = kRate * 60.0 / bpm * beats_per_bar / steps_per_bar;
  // Rounded once for the whole song, so fractions of a frame do not add up step by step.
  return static_cast<int64_t>(std::llround(step * bars * steps_per_bar));
}

// Adds to `mix` and `send` instead of replacing them, and `send` must be at least as long as
// `mix`. On failure, tracks finished before the error have already been added.
bool RenderMusic(const nlohmann::json& j, const std::string& where, const Instruments& instruments,
                 uint32_t seed, Buffer& mix, Buffer& send, std::string& error) {
  float bpm = 120, swing = 0;
  int bars = 4, steps_per_bar = 16, beats_per_bar = 4, chord_bars = 1;
  // These four results are ignored because MusicFrames reports the same errors. The ranges matter
  // below: a steps_per_bar of 0 would divide by zero.
  ReadFloat(j, "bpm", where, bpm, error);
  ReadInt(j, "bars", where, bars, error);
  ReadInt(j, "steps_per_bar", where, steps_per_bar, error);
  ReadInt(j, "beats_per_bar", where, beats_per_bar, error);
  if (!ReadFloat(j, "swing", where, swing, error) ||
      !ReadInt(j, "chord_bars", where, chord_bars, error))
    return false;
  const double step_frames = kRate * 60.0 / bpm * beats_per_bar / steps_per_bar;
  const double step_seconds = step_frames / kRate;
  const int total_steps = bars * steps_per_bar;
  swing = std::clamp(swing, 0.0f, 0.5f);
  // Delays odd steps by the swing fraction. With 0.125 s steps and swing 0.5, step 1 starts at
  // 0.1875 s while step 2 stays at 0.25 s. Each start is computed from the step index, so rounding
  // does not accumulate.
  auto step_start = [&](int s) {
    return static_cast<int64_t>(std::llround((s + (s % 2 ? swing : 0.0f)) * step_frames));
  };

  std::vector<Chord> chords;
  if (j.contains("chords")) {
    const auto& cj = j["chords"];
    if (!cj.is_array()) return error = where + "/chords: expected an array of chord names", false;
    for (size_t i = 0; i < cj.size(); ++i) {
      Chord c;
      if (!cj[i].is_string() || !ParseChord(cj[i].get<std::string>(), c))
        return error = where + "/chords/" + std::to_string(i) + ": expected a chord like \"Am7\"",
               false;
      chords.push_back(std::move(c));
    }
  }
  // Falls back to C major when the list is absent or empty, which also keeps the modulo in
  // chord_at from dividing by zero.
  if (chords.empty()) chords.push_back({0, {0, 4, 7}});
  chord_bars = std::max(1, chord_bars);
  // Integer division turns a step into a bar, then into a chord slot. Step 40 with 16 steps per
  // bar and chord_bars 2 gives 40 / 16 = 2, then 2 / 2 = 1, the second chord.
  auto chord_at = [&](int s) -> const Chord& {
    return chords[static_cast<size_t>(s / steps_per_bar / chord_bars) % chords.size()];
  };

  if (!j.contains("tracks") || !j["tracks"].is_array())
    return error = where + "/tracks: expected an array of tracks", false;
  const auto& tracks = j["tracks"];

  // Side-chain hits first: every track may duck under them.
  std::vector<int64_t> hits;
  Buffer scratch(mix.frames, mix.wrap);
  for (size_t t = 0; t < tracks.size(); ++t) {
    const auto& tj = tracks[t];
    const std::string tw = where + "/tracks/" + std::to_string(t);
    if (!tj.is_object()) return error = tw + ": expected a track object", false;
    if (!CheckKeys(tj, tw,
                   {"instrument", "pattern", "degrees", "chord", "melody", "octave", "center",
                    "transpose", "gate", "velocity", "humanize", "gain", "delay", "reverb",
                    "sidechain", "duck", "duck_release", "comment"},
                   error))
      return false;
    bool sidechain = false;
    if (!ReadBool(tj, "sidechain", tw, sidechain, error)) return false;
    // The flag has an effect only on pattern tracks. Only x and X steps become hits, so ghost
    // notes (g) do not duck anything.
    if (sidechain && tj.contains("pattern")) {
      std::vector<std::string> tokens;
      if (!ReadTokens(tj["pattern"], false, tokens))
        return error = tw + "/pattern: expected steps", false;
      for (int s = 0; s < total_steps; ++s) {
        const std::string& tok = tokens[static_cast<size_t>(s) % tokens.size()];
        if (tok == "x" || tok == "X") hits.push_back(step_start(s));
      }
    }
  }
  // Hits were appended track by track; this puts them in time order.
  std::sort(hits.begin(), hits.end());

  for (size_t t = 0; t < tracks.size(); ++t) {
    const auto& tj = tracks[t];
    const std::string tw = where + "/tracks/" + std::to_string(t);
    std::string inst_name;
    if (!ReadString(tj, "instrument", tw, inst_name, error)) return false;
    auto inst = instruments.find(inst_name);
    if (inst == instruments.end())
      return error = tw + "/instrument: unknown instrument \"" + inst_name + "\"", false;
    TrackKind kind;
    const char* key;
    // The order sets precedence: if a track has several of these keys, the first one tested wins
    // and the others are ignored.
    if (tj.contains("pattern"))
      kind = TrackKind::kPattern, key = "pattern";
    else if (tj.contains("degrees"))
      kind = TrackKind::kDegrees, key = "degrees";
    else if (tj.contains("chord"))
      kind = TrackKind::kChord, key = "chord";
    else if (tj.contains("melody"))
      kind = TrackKind::kMelody, key = "melody";
    else
      return error = tw + ": expected one of \"pattern\", \"degrees\", \"chord\", \"melody\"",
             false;
    std::vector<std::string> tokens;
    if (!ReadTokens(tj[key], kind == TrackKind::kMelody, tokens))
      return error = tw + "/" + key + ": expected a string or an array of strings", false;

    int octave = 2, center = 64, transpose = 0;
    float gate = 0.9f, velocity = 1.0f, humanize = 0.0f, gain = 1.0f, reverb = 0.0f;
    float duck = 0.0f, duck_release = 0.15f;
    if (!ReadInt(tj, "octave", tw, octave, error) || !ReadInt(tj, "center", tw, center, error) ||
        !ReadInt(tj, "transpose", tw, transpose, error) ||
        !ReadFloat(tj, "gate", tw, gate, error) ||
        !ReadFloat(tj, "velocity", tw, velocity, error) ||
        !ReadFloat(tj, "humanize", tw, humanize, error) ||
        !ReadFloat(tj, "gain", tw, gain, error) || !ReadFloat(tj, "reverb", tw, reverb, error) ||
        !ReadFloat(tj, "duck", tw, duck, error) ||
        !ReadFloat(tj, "duck_release", tw, duck_release, error))
      return false;
    DelayDef delay;
    if (tj.contains("delay")) {
      const auto& dj = tj["delay"];
      const std::string dw = tw + "/delay";
      if (!dj.is_object() || !CheckKeys(dj, dw, {"steps", "feedback", "mix", "ping_pong"}, error)) {
        // Tells the two failures apart: CheckKeys has already filled `error` for an unknown key,
        // while a non-object leaves it as it was. This relies on `error` being empty on entry.
        if (error.empty()) error = dw + ": expected an object";
        return false;
      }
      float steps = 3;
      if (!ReadFloat(dj, "steps", dw, steps, error) ||
          !ReadFloat(dj, "feedback", dw, delay.feedback, error) ||
          !ReadFloat(dj, "mix", dw, delay.mix, error) ||
          !ReadBool(dj, "ping_pong", dw, delay.ping_pong, error))
        return false;
      // Delay times are written in steps, so echoes follow the tempo: the default 3 steps of 0.125
      // s give 0.375 s.
      delay.seconds = static_cast<float>(steps * step_seconds);
    }

    scratch.Clear();
    // Each track gets its own generator, so the number of notes in one track does not shift the
    // velocity variation of another.
    Rng rng(Hash(seed, static_cast<uint32_t>(t), 99));
    // Repeated notes (same pitch and length) are rendered once and stamped at each step, as
    // a drum machine replays its samples; velocity scales the copy.
    std::map<std::pair<int, int64_t>, Buffer> cache;
    auto play = [&](int note, float vel, float note_gate, int64_t at) {
      const int64_t gate_frames = static_cast<int64_t>(note_gate * kRate);
      // The gate is keyed in whole frames. Velocity stays out of the key because notes are
      // rendered at 1.0 and scaled while copying.
      auto key = std::make_pair(note, gate_frames);
      auto it = cache.find(key);
      if (it == cache.end()) {
        const float len = NoteLength(inst->second, note_gate);
        Buffer one(static_cast<int64_t>(len * kRate) + 1, false);
        RenderNote(inst->second, MidiToHz(static_cast<float>(note)), 1.0f, note_gate,
                   Hash(seed, static_cast<uint32_t>(t), static_cast<uint32_t>(note + 1000)), 0,
                   one);
        it = cache.emplace(key, std::move(one)).first;
      }
      const Buffer& one = it->second;
      int64_t slot = scratch.Slot(at);
      for (int64_t i = 0; i < one.frames && slot >= 0; ++i) {
        scratch.l[slot] += one.l[i] * vel;
        scratch.r[slot] += one.r[i] * vel;
        // In a wrapping buffer a tail running past the end continues at frame 0, so a loop joins
        // up; otherwise the tail is cut there.
        if (++slot >= scratch.frames) slot = scratch.wrap ? 0 : -1;
      }
    };
    for (int s = 0; s < total_steps; ++s) {
      const std::string& tok = tokens[static_cast<size_t>(s) % tokens.size()];
      if (tok == "." || tok == "-") continue;
      // Counts the '-' tokens after this one to lengthen the note. "x--." has 2 ties, so at 0.125
      // s per step and gate 0.9 it lasts 3 * 0.125 * 0.9 = 0.3375 s. The search wraps, so a '-'
      // opening the pattern extends its last note.
      int ties = 0;
      while (ties + 1 < static_cast<int>(tokens.size()) &&
             tokens[static_cast<size_t>(s + ties + 1) % tokens.size()] == "-")
        ++ties;
      const float note_gate = static_cast<float>((1 + ties) * step_seconds * gate);
      float vel = velocity * (1.0f + humanize * 0.5f * rng.Signed());
      const int64_t at = step_start(s);
      const Chord& chord = chord_at(s);
      switch (kind) {
        case TrackKind::kPattern: {
          if (tok == "X")
            vel *= 1.0f;
          else if (tok == "x")
            vel *= 0.8f;
          else if (tok == "g")
            vel *= 0.4f;
          else
            return error = tw + "/pattern: unknown step \"" + tok + "\" (X x g . -)", false;
          // Pattern steps share one pitch and ignore the chord; the default octave 2 gives note
          // 36.
          play(12 * (octave + 1) + transpose, vel, note_gate, at);
          break;
        }
        case TrackKind::kDegrees: {
          if (tok.size() != 1 || !std::isdigit(static_cast<unsigned char>(tok[0])))
            return error = tw + "/degrees: unknown step \"" + tok + "\" (0-8 . -)", false;
          const int note = 12 * (octave + 1) + chord.root + DegreeOffset(chord, tok[0]) + transpose;
          play(note, vel, note_gate, at);
          break;
        }
        case TrackKind::kChord: {
          if (tok != "x" && tok != "X")
            return error = tw + "/chord: unknown step \"" + tok + "\" (x . -)", false;
          for (int iv : chord.intervals) {
            const int pc = (chord.root + iv + transpose) % 12;
            // Moves each chord tone into the octave from center - 6 to center + 5, so chord
            // changes stay close together. With center 64, C major becomes 60, 64, 67 and G major
            // 67, 59, 62. The second modulo handles the negative remainders C++ gives for negative
            // differences.
            const int note = center - 6 + ((pc - (center - 6)) % 12 + 12) % 12;
            play(note, vel * 0.6f, note_gate, at);
          }
          break;
        }
        case TrackKind::kMelody: {
          const int note = NoteNumber(tok);
          // The check comes before transposing, so it judges only the written name.
          if (note < 0) return error = tw + "/melody: unknown note \"" + tok + "\"", false;
          play(note + transpose, vel, note_gate, at);
          break;
        }
      }
    }
    // Delay runs before ducking so that the echoes are pushed down along with the notes.
    ApplyDelay(scratch, delay);
    if (duck > 0) Duck(scratch, hits.data(), hits.size(), std::min(duck, 1.0f), duck_release);
    for (int64_t i = 0; i < mix.frames; ++i) {
      mix.l[i] += scratch.l[i] * gain;
      mix.r[i] += scratch.r[i] * gain;
      // The send is taken after ducking and gain, so it follows the track's level. The dry signal
      // is not reduced by the reverb amount.
      send.l[i] += scratch.l[i] * gain * reverb;
      send.r[i] += scratch.r[i] * gain * reverb;
    }
  }
  return true;
}

}  // namespace engine::audio::synth
