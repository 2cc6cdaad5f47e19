/*
 * Maps revs and accelerator to the pitch and volume of a looping source. Ready looks for the
 * telemetry first and prepares the source only once that is found; Awake, OnEnable and Start can
 * all trigger it. Apply uses both pointers unchecked, so it must follow a successful Ready or a
 * null test.
 */
#include "engine/vehicle/engine_sound.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/vehicle/drive_telemetry.h"
#include "engine/vehicle/loop_source.h"
#include "engine/vehicle/telemetry_lookup.h"

namespace engine::vehicle {

void EngineSound::Reflect(TypeBuilder<EngineSound>& t) {
  t.Field("source", &EngineSound::source);
  t.Field("lowPitchMin", &EngineSound::low_pitch_min);
  t.Field("lowPitchMax", &EngineSound::low_pitch_max);
  t.Field("accelPitch", &EngineSound::accel_pitch);
  t.Field("minVolume", &EngineSound::min_volume);
  t.Field("maxVolume", &EngineSound::max_volume);
  t.Field("accelVolume", &EngineSound::accel_volume);
}

float EngineSound::PitchFor(float revs, float accel) const {
  // With the defaults, revs 0.5 and accel 1 give 1.375 + 0.1 = 1.475.
  return math::Lerp(low_pitch_min, low_pitch_max, revs) + accel_pitch * math::Clamp01(accel);
}

float EngineSound::VolumeFor(float revs, float accel) const {
  const float share = math::Clamp01(accel_volume);
  // The weights sum to 1, so loudness stays in 0..1. With the defaults, revs 0.5 and accel 1 give
  // 0.325 + 0.35 = 0.675, a volume of about 0.79.
  const float loudness = math::Clamp01(revs) * (1 - share) + math::Clamp01(accel) * share;
  return math::Lerp(min_volume, max_volume, loudness);
}

bool EngineSound::Ready() {
  if (!telemetry_) telemetry_ = FindDriveTelemetry(game_object());
  if (!telemetry_) return false;
  // Preparation runs once; if the source is null afterwards, Ready returns false and does not look
  // for another.
  if (!source_ready_) {
    source = PrepareLoopSource(*this, source.get(), "EngineLoop");
    source_ready_ = true;
  }
  return source != nullptr;
}

void EngineSound::Apply() {
  const float revs = telemetry_->telemetry_revs(), accel = telemetry_->telemetry_accel();
  source->pitch = PitchFor(revs, accel);
  source->volume = VolumeFor(revs, accel);
}

void EngineSound::Awake() { Ready(); }

void EngineSound::OnEnable() {
  if (!Ready()) return;
  Apply();  // the first block already has the right pitch
  if (!source->is_playing()) source->Play();
}

void EngineSound::Start() {
  // Telemetry added after this component (code-built trucks) is found here.
  if (!telemetry_ && Ready()) OnEnable();
  if (!telemetry_)
    log::Warning("EngineSound on " + game_object()->Path() +
                 ": no DriveTelemetry on it or its parents; silent");
}

void EngineSound::Update() {
  if (!telemetry_ || !source) return;
  Apply();
}

void EngineSound::OnDisable() {
  // The source can be null here, for instance when no telemetry was found and none was assigned.
  if (source) source->Stop();
}

}  // namespace engine::vehicle
