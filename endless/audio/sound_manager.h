// SoundManager: the endless-run mode's one place for sound effects and music.
//
// Clips are found by name in two pools filled in the scene (`sounds` for effects, `music`)
// and played on two channels of its own, AudioSources it adds to its object at start-up: an
// effects channel and a looping music channel. Each channel plays one clip at a time, so a
// new effect cuts off the one still sounding and a new track replaces the current one.
// The mode plays the effects "ButtonPress", "ButtonInvalid", "Pause", "Explosion" and the
// music "IntroLoop" (menus) and "GameLoop" (runs); power-ups play their own clips.
//
// The class-level operations reach the registered manager, the first one of the scene to
// start (a second one logs "More than one SoundManager found in the scene" and stays
// unused). Without one, the play operations log "Attempt to play a sound with no
// SoundManager in the scene" and the others do nothing.
//
// PauseMusic fades the music out on real time (so it works while the game is paused) and
// then pauses it; UnpauseMusic ends a fade still running, restores full volume and resumes.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/core/assets.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace endless {

using SoundClip = engine::AssetRef<engine::audio::AudioClip>;

class SoundManager : public engine::Component {
  ENGINE_COMPONENT(SoundManager)
 public:
  std::vector<SoundClip> sounds;  // effect clips, looked up by clip name
  std::vector<SoundClip> music;   // music clips, looked up by clip name

  // The registered manager; null when none (or once it is destroyed).
  static engine::Ref<SoundManager> soundMan;

  engine::Ref<engine::audio::AudioSource> sfxAudio;    // effects channel, made at start-up
  engine::Ref<engine::audio::AudioSource> musicAudio;  // music channel, made at start-up; loops

  // Plays the effect clip of that name (the first in `sounds`); a name not in the pool logs
  // "No sound clip found with name <name>" and the channel keeps its clip.
  static void PlaySfx(const std::string& sfxName);
  // Plays `clip` on the effects channel.
  static void PlaySfx(const SoundClip& clip);
  // Plays the music clip of that name from its beginning at full volume (ending a fade).
  static void PlayMusic(const std::string& trackName);
  // Fades the music out over `fadeTime` real seconds, then pauses it; at once when <= 0.
  static void PauseMusic(float fadeTime);
  // Ends a running fade, sets full volume and resumes the music.
  static void UnpauseMusic();

  // For scripts and inspection: the channels' state.
  float music_volume() const;
  bool music_playing() const;
  double music_time() const;  // play position of the music, seconds
  std::string music_clip() const;
  bool sfx_playing() const;
  std::string sfx_clip() const;
  bool music_fading() const { return fading_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The registered manager, or null after the warning for a play operation.
  static SoundManager* ForPlaying();
  // Plays the first clip of `pool` named `name` on `channel`.
  void PlayByName(const std::vector<SoundClip>& pool, engine::audio::AudioSource& channel,
                  const std::string& name);
  void StartFade(float fade_time);

  // Operations bound in scenes and scripts (the class-level ones on the registered manager).
  void PlaySfxOperation(std::string name) { PlaySfx(name); }
  void PlayMusicOperation(std::string name) { PlayMusic(name); }
  void PauseMusicOperation(float fade_time) { PauseMusic(fade_time); }
  void UnpauseMusicOperation() { UnpauseMusic(); }

  bool fading_ = false;
  float fade_time_ = 0;
  float fade_start_volume_ = 1;
  double fade_start_real_time_ = 0;
};

}  // namespace endless
