// The listener: the master volume and the global pause every source hears through.
//
// AudioListener::volume (0..1) and AudioListener::pause are class-level values as the game
// code expects them; SetMasterVolume / SetPaused are the checked way to write them. They
// reach the mixer in the audio system's EndFrame, so a change made during a frame sounds
// from that frame's end. The AudioListener component itself carries no settings: a scene
// marks its ear with it, and the output is 2D. Main thread only.
#pragma once

#include "engine/core/registry.h"

namespace engine::audio {

class AudioListener : public Component {
  ENGINE_COMPONENT(AudioListener)
 public:
  // Master volume 0..1 (default 1).
  static float volume;
  // Global pause: every source that does not ignore it holds (default false).
  static bool pause;
};

// Sets AudioListener::volume, clamped to 0..1 (a non-number reads as 1).
void SetMasterVolume(float volume);
float master_volume();
// Sets AudioListener::pause.
void SetPaused(bool paused);
bool paused();

}  // namespace engine::audio
