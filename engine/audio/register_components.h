// Registers the audio layer's component types (AudioSource, AudioListener) with the global
// registry and the "clip" asset kind with the global asset table. Call once at start-up,
// before any scene loads. Idempotent.
#pragma once

namespace engine::audio {

void RegisterComponents();

}  // namespace engine::audio
