/*
 * Adds SoundManager, this module's component type, to the engine's global registry.
 */
#include "endless/audio/register.h"

#include "endless/audio/sound_manager.h"

namespace endless::audio {

void RegisterComponents() {
  engine::Registry::Global().Add<SoundManager>();
}

}  // namespace endless::audio
