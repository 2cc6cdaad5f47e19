/*
 * Settles which AudioSource a component uses and readies it for looped playback. The source is
 * chosen or added first, its playback settings are forced next, and a clip is looked up last, only
 * if the source has none.
 */
#include "engine/vehicle/loop_source.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine::vehicle {

audio::AudioSource* PrepareLoopSource(Component& owner, audio::AudioSource* given,
                                      std::string_view clip_name) {
  GameObject* object = owner.game_object();
  audio::AudioSource* source = given ? given : object->GetComponent<audio::AudioSource>();
  if (!source) {
    // Checked before adding, so an unregistered type ends in a log line and nullptr, which the
    // caller must test for.
    if (!Registry::Global().Find(typeid(audio::AudioSource))) {
      log::Error(std::string(owner.type().name()) + " on " + object->Path() +
                 ": AudioSource is not registered; no sound");
      return nullptr;
    }
    source = object->AddComponent<audio::AudioSource>();
  }
  // These two settings are overwritten even on a source the caller gave, whereas a clip already
  // set on it is kept.
  source->loop = true;
  source->play_on_awake = false;
  if (!source->clip) {
    std::string error;
    std::shared_ptr<void> clip = Assets::Global().Get("clip", clip_name, error);
    if (clip) {
      source->clip.asset = std::static_pointer_cast<audio::AudioClip>(clip);
      source->clip.name = std::string(clip_name);
    } else {
      log::Error(std::string(owner.type().name()) + " on " + object->Path() + ": clip:" +
                 std::string(clip_name) + " unavailable (" + error + "); no sound");
    }
  }
  return source;
}

}  // namespace engine::vehicle
