/*
 * Turns static sound calls into settings on two AudioSources held by one registered instance.
 * Awake registers the instance and makes the channels, and OnDestroy clears the registration, so
 * calls made outside that span find no manager. Play requests look a clip up by name or take it
 * directly, then start it on a channel. Music also carries a fade: PauseMusic records its start,
 * Update lowers the volume frame by frame, and starting or resuming music cancels it.
 */
#include "endless/audio/sound_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {

using engine::audio::AudioSource;

engine::Ref<SoundManager> SoundManager::soundMan;

void SoundManager::Reflect(engine::TypeBuilder<SoundManager>& t) {
  t.Field("sounds", &SoundManager::sounds);
  t.Field("music", &SoundManager::music);
  t.Property("musicVolume", &SoundManager::music_volume);
  t.Property("musicPlaying", &SoundManager::music_playing);
  t.Property("musicClip", &SoundManager::music_clip);
  t.Property("musicTime", &SoundManager::music_time);
  t.Property("sfxPlaying", &SoundManager::sfx_playing);
  t.Property("sfxClip", &SoundManager::sfx_clip);
  t.Property("musicFading", &SoundManager::music_fading);
  t.Operation("PlaySfx", &SoundManager::PlaySfxOperation);
  t.Operation("PlayMusic", &SoundManager::PlayMusicOperation);
  t.Operation("PauseMusic", &SoundManager::PauseMusicOperation);
  t.Operation("UnpauseMusic", &SoundManager::UnpauseMusicOperation);
}

void SoundManager::Awake() {
  // The rejected duplicate returns before making channels, so its `sfxAudio` and `musicAudio` stay
  // null.
  if (soundMan) {
    engine::log::Error("More than one SoundManager found in the scene");
    return;
  }
  soundMan = this;
  AudioSource* sfx = game_object()->AddComponent<AudioSource>();
  sfx->play_on_awake = false;
  AudioSource* track = game_object()->AddComponent<AudioSource>();
  track->play_on_awake = false;
  track->loop = true;
  sfxAudio = sfx;
  musicAudio = track;
}

void SoundManager::OnDestroy() {
  // A duplicate rejected by Awake gets destroyed too, and must not unregister the manager in use.
  if (soundMan.get() == this) soundMan.reset();
}

SoundManager* SoundManager::ForPlaying() {
  SoundManager* manager = soundMan.get();
  if (!manager) engine::log::Warning("Attempt to play a sound with no SoundManager in the scene");
  return manager;
}

void SoundManager::PlayByName(const std::vector<SoundClip>& pool, AudioSource& channel,
                              const std::string& name) {
  for (const SoundClip& clip : pool) {
    // Unfilled entries are skipped, since they have no name to compare.
    if (clip && clip->name() == name) {
      channel.clip = clip;
      channel.Play();
      return;
    }
  }
  engine::log::Warning("No sound clip found with name " + name);
}

void SoundManager::PlaySfx(const std::string& sfxName) {
  SoundManager* manager = ForPlaying();
  if (manager && manager->sfxAudio)
    manager->PlayByName(manager->sounds, *manager->sfxAudio, sfxName);
}

void SoundManager::PlaySfx(const SoundClip& clip) {
  SoundManager* manager = ForPlaying();
  if (!manager || !manager->sfxAudio) return;
  manager->sfxAudio->clip = clip;
  manager->sfxAudio->Play();
}

void SoundManager::PlayMusic(const std::string& trackName) {
  SoundManager* manager = ForPlaying();
  if (!manager || !manager->musicAudio) return;
  AudioSource& track = *manager->musicAudio;
  // A fade of the previous track must not pause this one.
  manager->fading_ = false;
  track.set_time(0);
  // A finished fade leaves the channel at its last lowered volume, so without this a new track
  // could start almost silent.
  track.volume = 1;
  manager->PlayByName(manager->music, track, trackName);
}

void SoundManager::PauseMusic(float fadeTime) {
  SoundManager* manager = soundMan.get();
  if (!manager || !manager->musicAudio) return;
  // Update divides by the fade time, so zero and negative values must not reach StartFade.
  if (fadeTime > 0) {
    manager->StartFade(fadeTime);
  } else {
    manager->fading_ = false;
    manager->musicAudio->Pause();
  }
}

void SoundManager::UnpauseMusic() {
  SoundManager* manager = soundMan.get();
  if (!manager || !manager->musicAudio) return;
  // A fade left running would silence the music again a moment after the resume.
  manager->fading_ = false;
  manager->musicAudio->volume = 1;
  manager->musicAudio->UnPause();
}

void SoundManager::StartFade(float fade_time) {
  fading_ = true;
  fade_time_ = fade_time;
  // Starting from the present volume lets a second fade take over from a running one without a
  // jump.
  fade_start_volume_ = musicAudio->volume;
  fade_start_real_time_ = engine().time().real_time();
}

void SoundManager::Update() {
  if (!fading_) return;
  if (!musicAudio) {
    fading_ = false;
    return;
  }
  // Volume follows elapsed time rather than a per-frame step: a 2 second fade from 0.8 has k =
  // 0.25 after 0.5 seconds, giving 0.6, and the music pauses once k reaches 1.
  const double k = (engine().time().real_time() - fade_start_real_time_) / fade_time_;
  if (k >= 1) {
    fading_ = false;
    musicAudio->Pause();
  } else {
    musicAudio->volume = static_cast<float>(1 - k) * fade_start_volume_;
  }
}

// This and the getters below fall back to zero, false or an empty string when their channel is
// missing, so they can be read before Awake and on a rejected duplicate.
float SoundManager::music_volume() const {
  return musicAudio ? musicAudio->volume : 0.0f;
}
bool SoundManager::music_playing() const {
  return musicAudio && musicAudio->is_playing();
}
double SoundManager::music_time() const {
  return musicAudio ? musicAudio->time() : 0.0;
}
std::string SoundManager::music_clip() const {
  return musicAudio && musicAudio->clip ? musicAudio->clip->name() : "";
}
bool SoundManager::sfx_playing() const {
  return sfxAudio && sfxAudio->is_playing();
}
std::string SoundManager::sfx_clip() const {
  return sfxAudio && sfxAudio->clip ? sfxAudio->clip->name() : "";
}

}  // namespace endless
