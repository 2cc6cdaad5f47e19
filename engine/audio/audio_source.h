// AudioSource: a component that plays a clip through the engine's audio system - music,
// engine loops, skids, UI sounds.
//
// Settings (scene files): clip ("clip:NAME"), volume (0..), pitch (playback rate; an engine
// loop is pitch-shifted smoothly by writing it every frame), loop, playOnAwake (plays when
// enabled), mute, ignoreListenerPause (keeps sounding through the global pause, e.g. pause
// menu clicks), spatialBlend (accepted and ignored: the output is 2D).
// Read-only properties: isPlaying, time.
// Operations: Play (restarts from the start, or from set_time), Stop, Pause, UnPause;
// ReleaseClip (code only) frees the clip until the next Play.
//
// Changes to volume, pitch, loop and mute reach the sound in LateUpdate (and at once on Play).
// PlayOneShot sounds overlap the source's own clip and each other; they follow the source's
// volume, Pause and Stop. Disabling the component or its object stops its sounds.
// Without an AudioSystem in the engine every operation is ignored and isPlaying reads false.
// Main thread only.
#pragma once

#include <memory>

#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace engine::audio {

class AudioSource : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  AssetRef<AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool play_on_awake = true;
  bool mute = false;
  bool ignore_listener_pause = false;
  float spatial_blend = 0.0f;  // not used: the output is 2D

  // Starts the clip from the start (or from the position given to set_time while stopped).
  void Play();
  // Stops the clip and every one-shot of this source (with a short fade).
  void Stop();
  // Holds the clip and the one-shots; UnPause resumes them where they stopped.
  void Pause();
  void UnPause();
  // Ends the clip's sound and lets the clip go, its name kept: memory only this source held
  // (a menu's music through a race) is freed. The next Play loads it again (from the clip
  // cache: well under a millisecond); UnPause has nothing to resume. One-shots and the paused
  // state stay as they are.
  void ReleaseClip();
  // Plays `clip` once over whatever the source is playing, at volume * volume_scale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& one_shot, float volume_scale = 1.0f);
  void PlayOneShot(const AssetRef<AudioClip>& one_shot, float volume_scale = 1.0f) {
    PlayOneShot(one_shot.asset, volume_scale);
  }

  // The clip is sounding (a global pause does not count as stopped; Pause does).
  bool is_playing() const;
  // Play position in seconds: the clip's position while it plays or is paused, else the
  // position the next Play starts from.
  double time() const;
  void set_time(double seconds);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  Mixer* mixer() const;
  // Pushes the settings that may change while playing.
  void Sync(Mixer& m);

  VoiceId voice_ = 0;
  uint32_t group_ = 0;
  Mixer* group_mixer_ = nullptr;  // the mixer group_ belongs to
  double start_time_ = 0.0;
  bool paused_ = false;
  float synced_volume_ = -1.0f;
  float synced_pitch_ = -1.0f;
  bool synced_loop_ = false;
};

}  // namespace engine::audio
