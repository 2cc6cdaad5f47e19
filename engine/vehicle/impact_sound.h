// ImpactSound: the crunch a vehicle makes when it hits something, as loud as the hit is hard.
//
// After each physics step in which the vehicle's body touches another collider
// (OnCollisionStay), the normal impulse of that step divided by the body's mass is the change
// of speed the hit caused. From `minChange` (m/s) up the clip plays as a one-shot, its volume
// growing to full at `fullChange`; a scrape along a wall, a few centimetres per second a step,
// stays silent, and one hit sounds once: after a sound the next waits `cooldown` seconds.
// The source is the AudioSource given, else one added to this object that plays nothing of
// its own. Needs a Rigidbody on the same object (without one it stays silent).
// Main thread only.
#pragma once

#include "engine/audio/clip.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace engine::audio {
class AudioSource;
}
namespace engine::physics {
class Rigidbody;
}

namespace engine::vehicle {

class ImpactSound : public Component {
  ENGINE_COMPONENT(ImpactSound)
 public:
  AssetRef<audio::AudioClip> clip;       // "clip"; default "clip:TruckImpact"
  Ref<audio::AudioSource> source;  // "source"
  float min_change = 1.5f;               // "minChange": m/s of speed a hit must change
  float full_change = 9.0f;              // "fullChange": m/s for full volume
  float cooldown = 0.3f;                 // "cooldown": seconds between two sounds

  // The volume (0..1) a hit changing the speed by `change` m/s plays at; 0 below minChange.
  float VolumeFor(float change) const;
  // How many sounds have played (for scripts and tests).
  int impacts() const { return impacts_; }

  void Awake() override;
  void OnCollisionStay(const Collision& collision) override;

 private:
  physics::Rigidbody* body_ = nullptr;
  double last_played_ = -1e9;
  int impacts_ = 0;
};

}  // namespace engine::vehicle
