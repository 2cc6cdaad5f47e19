// Loop sources: the looped AudioSource a companion plays (engine loop, skid loop), found or
// made so that a truck prefab needs no audio settings of its own.
// Main thread only.
#pragma once

#include <string_view>

namespace engine {
class Component;
}
namespace engine::audio {
class AudioSource;
}

namespace engine::vehicle {

// Returns `given` when set, else the AudioSource on `owner`'s object, else a new one added
// there. The source is made to loop and to wait to be played (playOnAwake off); when it has
// no clip it gets "clip:<clip_name>". A clip or type that cannot be had logs one error line
// naming `owner`'s object; the source (or nullptr when none could be made) is still returned.
audio::AudioSource* PrepareLoopSource(Component& owner, audio::AudioSource* given,
                                      std::string_view clip_name);

}  // namespace engine::vehicle
