// EngineSound: the truck's engine note, a looped "clip:EngineLoop" pitched by the revs.
//
// Every frame (Update): pitch = lerp(lowPitchMin, lowPitchMax, revs) + accelPitch * accel,
// and volume = lerp(minVolume, maxVolume, revs * (1 - accelVolume) + accel * accelVolume),
// from the DriveTelemetry found on this object or its nearest parent that has one (the
// truck's root). The source is the AudioSource given, else the one on this object, else one
// added there; it loops, and it plays exactly while this component is enabled and active
// (Play on enable, Stop on disable). Without telemetry the component does nothing (one
// warning line at Start). The telemetry component must live as long as this one.
// Main thread only.
#pragma once

#include "engine/core/registry.h"

namespace engine::audio {
class AudioSource;
}

namespace engine::vehicle {

class DriveTelemetry;

class EngineSound : public Component {
  ENGINE_COMPONENT(EngineSound)
 public:
  Ref<audio::AudioSource> source;        // "source"
  float low_pitch_min = 0.75f;           // "lowPitchMin": pitch at idle (revs 0)
  float low_pitch_max = 2.0f;            // "lowPitchMax": pitch at full revs
  float accel_pitch = 0.1f;              // "accelPitch": extra pitch at full accelerator
  float min_volume = 0.35f;              // "minVolume"
  float max_volume = 1.0f;               // "maxVolume"
  float accel_volume = 0.35f;            // "accelVolume": accelerator's share of loudness, 0..1

  // The telemetry in use; nullptr when none was found.
  DriveTelemetry* telemetry() const { return telemetry_; }
  // Pitch and volume for these inputs (revs and accel clamped to 0..1).
  float PitchFor(float revs, float accel) const;
  float VolumeFor(float revs, float accel) const;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  bool Ready();  // finds what is missing; true with telemetry and a source
  void Apply();

  DriveTelemetry* telemetry_ = nullptr;
  bool source_ready_ = false;
};

}  // namespace engine::vehicle
