/*
 * Plays a clip as one mixer voice with one-shots beside it, all in a mixer group owned by the
 * source. The operations get the mixer through mixer(), which also hands out the group. Play
 * records the settings it used in the synced_ fields, and LateUpdate then sends the mixer what has
 * changed since. The listener functions at the end just read and write static values, which
 * AudioSystem::Step copies to the mixer.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine::audio {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip);
  t.Field("volume", &AudioSource::volume);
  t.Field("pitch", &AudioSource::pitch);
  t.Field("loop", &AudioSource::loop);
  t.Field("playOnAwake", &AudioSource::play_on_awake);
  t.Field("mute", &AudioSource::mute);
  t.Field("ignoreListenerPause", &AudioSource::ignore_listener_pause);
  t.Field("spatialBlend", &AudioSource::spatial_blend);
  t.Property("isPlaying", &AudioSource::is_playing);
  t.Property("time", &AudioSource::time);
  t.Operation("Play", &AudioSource::Play);
  t.Operation("Stop", &AudioSource::Stop);
  t.Operation("Pause", &AudioSource::Pause);
  t.Operation("UnPause", &AudioSource::UnPause);
}

// Must run before group_ is used, since the group is taken here on first need. If the engine's
// mixer is not the remembered one, a new group is taken and the voice id dropped, as ids belong to
// the mixer that gave them. The const_cast lets const queries such as is_playing do this too.
Mixer* AudioSource::mixer() const {
  AudioSystem* system = AudioSystem::Of(engine());
  if (!system) return nullptr;
  Mixer* m = &system->mixer();
  auto* self = const_cast<AudioSource*>(this);
  if (self->group_mixer_ != m) {
    self->group_mixer_ = m;
    self->group_ = m->NewGroup();
    self->voice_ = 0;
  }
  return m;
}

void AudioSource::Play() {
  Mixer* m = mixer();
  if (!m) return;
  // Stops the clip's voice alone, not the group, so one-shots sound on through a restart.
  if (voice_) m->Stop(voice_);
  voice_ = 0;
  paused_ = false;
  // Without this, a Play after Pause would start its voice in a group that is still held.
  m->SetGroupPaused(group_, false);
  synced_volume_ = mute ? 0.0f : volume;
  synced_pitch_ = pitch;
  synced_loop_ = loop;
  if (!clip && !clip.name.empty()) {
    // Let go by ReleaseClip: loaded again under the same name.
    std::string error;
    clip.asset = std::static_pointer_cast<AudioClip>(
        Assets::Global().Get(AudioClip::kAssetKind, clip.name, error));
    if (!clip) log::Error("audio: clip " + clip.name + " did not load again: " + error);
  }
  if (!clip) return;
  VoiceSettings s;
  s.group_volume = synced_volume_;
  s.pitch = pitch;
  s.loop = loop;
  s.ignore_pause = ignore_listener_pause;
  s.group = group_;
  s.start_time = start_time_;
  // The position serves one Play; the next starts from 0 unless set_time is called again.
  start_time_ = 0.0;
  voice_ = m->Play(clip.asset, s);
}

void AudioSource::Stop() {
  start_time_ = 0.0;
  paused_ = false;
  Mixer* m = mixer();
  if (!m) return;
  m->StopGroup(group_);
  voice_ = 0;
}

void AudioSource::ReleaseClip() {
  Mixer* m = mixer();
  if (m && voice_) m->Stop(voice_);
  voice_ = 0;
  clip.asset.reset();
}

void AudioSource::Pause() {
  paused_ = true;
  if (Mixer* m = mixer()) m->SetGroupPaused(group_, true);
}

void AudioSource::UnPause() {
  paused_ = false;
  if (Mixer* m = mixer()) m->SetGroupPaused(group_, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& one_shot, float volume_scale) {
  Mixer* m = mixer();
  if (!m || !one_shot) return;
  VoiceSettings s;
  s.volume = volume_scale;
  s.group_volume = mute ? 0.0f : volume;
  s.pitch = pitch;
  s.ignore_pause = ignore_listener_pause;
  s.group = group_;
  m->Play(one_shot, s);
}

bool AudioSource::is_playing() const {
  Mixer* m = mixer();
  return m && voice_ && m->IsPlaying(voice_);
}

double AudioSource::time() const {
  Mixer* m = mixer();
  if (m && voice_ && m->IsAlive(voice_)) return m->Time(voice_);
  return start_time_;
}

void AudioSource::set_time(double seconds) {
  Mixer* m = mixer();
  // A live voice is moved at once; otherwise the value is kept for the next Play, with negatives
  // and NaN stored as 0.
  if (m && voice_ && m->IsAlive(voice_))
    m->SetTime(voice_, seconds);
  else
    start_time_ = seconds > 0 ? seconds : 0.0;
}

void AudioSource::OnEnable() {
  if (play_on_awake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
}

void AudioSource::LateUpdate() {
  if (!voice_) return;
  if (Mixer* m = mixer()) Sync(*m);
}

// Volume goes to the group, so one-shots follow it; pitch and loop go to the clip's voice alone.
void AudioSource::Sync(Mixer& m) {
  const float v = mute ? 0.0f : volume;
  if (v != synced_volume_) m.SetGroupVolume(group_, synced_volume_ = v);
  if (pitch != synced_pitch_) m.SetPitch(voice_, synced_pitch_ = pitch);
  if (loop != synced_loop_) m.SetLoop(voice_, synced_loop_ = loop);
}

// ---- Listener --------------------------------------------------------------------------

float AudioListener::volume = 1.0f;
bool AudioListener::pause = false;

void AudioListener::Reflect(TypeBuilder<AudioListener>& t) {
  t.Static("volume", &AudioListener::volume);
  t.Static("pause", &AudioListener::pause);
}

void SetMasterVolume(float volume) {
  // NaN is the one value not equal to itself, so it is caught first; -0.5 gives 0 and 3 gives 1.
  AudioListener::volume = !(volume == volume) ? 1.0f : (volume < 0 ? 0 : (volume > 1 ? 1 : volume));
}
float master_volume() {
  return AudioListener::volume;
}
void SetPaused(bool paused) {
  AudioListener::pause = paused;
}
bool paused() {
  return AudioListener::pause;
}

}  // namespace engine::audio
