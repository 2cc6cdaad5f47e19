/*
 * Adds the two component types to the global registry, then leaves the clip assets to
 * RegisterClipAssets.
 */
#include "engine/audio/register_components.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip_library.h"

namespace engine::audio {

void RegisterComponents() {
  Registry::Global().Add<AudioSource>();
  Registry::Global().Add<AudioListener>();
  RegisterClipAssets();
}

}  // namespace engine::audio
