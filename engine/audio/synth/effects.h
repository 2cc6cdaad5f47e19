// Effects and finishing steps applied to whole buffers while a clip is made. On a looping
// buffer every stateful effect first runs over the loop's last part (output discarded) so it
// enters the loop start in the state the loop end leaves it: the loop joins without a step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/synth/buffer.h"

namespace engine::audio::synth {

struct DelayDef {
  float seconds = 0.0f;  // 0 = off
  float feedback = 0.3f;
  float mix = 0.3f;
  bool ping_pong = true;
};

struct ReverbDef {
  float size = 0.6f;  // 0..1: longer tail
  float damp = 0.4f;  // 0..1: darker tail
  float width = 1.0f;
};

// Adds echoes of `b` into itself.
void ApplyDelay(Buffer& b, const DelayDef& def);
// Adds the reverberated `send` into `out` (same length and looping as `out`).
void AddReverb(const Buffer& send, const ReverbDef& def, Buffer& out);
// Removes everything below `cutoff` Hz (DC included).
void HighPass(Buffer& b, float cutoff);
// Multiplies by a gain that dips to 1 - amount at each hit frame and recovers (side-chain
// pumping). `hits` are sorted frame numbers inside the buffer.
void Duck(Buffer& b, const int64_t* hits, size_t hit_count, float amount, float recover_seconds);
// Folds the part past `loop_frames` back over the start with an equal-power crossfade and
// shortens the buffer to `loop_frames`; for loops of non-periodic sound (noise).
void CrossfadeLoop(Buffer& b, int64_t loop_frames);
// Fades the last `seconds` to silence (one-shots end exactly at zero).
void FadeOutEnd(Buffer& b, float seconds);
// Scales so the largest absolute sample is `peak_db` dBFS; returns the gain used.
float Normalize(Buffer& b, float peak_db);

}  // namespace engine::audio::synth
