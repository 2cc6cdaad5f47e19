/*
 * Turns the impulse of a contact into a one-shot clip. Awake settles the body, source and clip
 * that OnCollisionStay needs, and a contact is ignored if one of them is absent. Each contact then
 * becomes a change of speed, VolumeFor turns that into a volume, and the cooldown has the last
 * word.
 */
#include "engine/vehicle/impact_sound.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"

namespace engine::vehicle {

namespace {
constexpr const char* kDefaultClip = "TruckImpact";
}

void ImpactSound::Reflect(TypeBuilder<ImpactSound>& t) {
  t.Field("clip", &ImpactSound::clip);
  t.Field("source", &ImpactSound::source);
  t.Field("minChange", &ImpactSound::min_change);
  t.Field("fullChange", &ImpactSound::full_change);
  t.Field("cooldown", &ImpactSound::cooldown);
  t.Property("impacts", &ImpactSound::impacts);
}

// With the defaults, 1.5 m/s gives 0.25, 5.25 m/s gives 0.25 + 0.75 * 3.75 / 7.5 = 0.625, and 9
// m/s or more gives 1.
float ImpactSound::VolumeFor(float change) const {
  if (change < min_change) return 0.0f;
  // Equal or reversed thresholds make a plain on/off switch, which also keeps the division below
  // from a zero or negative range.
  if (full_change <= min_change) return 1.0f;
  // A little sound even at the threshold, so every hit that plays is heard.
  return std::clamp(0.25f + 0.75f * (change - min_change) / (full_change - min_change), 0.0f,
                    1.0f);
}

void ImpactSound::Awake() {
  body_ = GetComponent<physics::Rigidbody>();
  if (!source) source = GetComponent<audio::AudioSource>();
  if (!source) {
    source = game_object()->AddComponent<audio::AudioSource>();
    source->play_on_awake = false;
  }
  if (!clip) {
    std::string error;
    if (std::shared_ptr<void> c = Assets::Global().Get("clip", kDefaultClip, error)) {
      clip.asset = std::static_pointer_cast<audio::AudioClip>(c);
      clip.name = kDefaultClip;
    } else {
      log::Error("ImpactSound on " + game_object()->Path() + ": clip:" + kDefaultClip +
                 " unavailable (" + error + "); no sound");
    }
  }
}

void ImpactSound::OnCollisionStay(const Collision& collision) {
  if (!body_ || !source || !clip || body_->mass <= 0) return;
  const float change = glm::length(collision.impulse) / body_->mass;
  const float volume = VolumeFor(change);
  if (volume <= 0) return;
  const double now = engine().time().time();
  // Hits inside the cooldown leave last_played_ alone, so a long contact can sound again once the
  // time is up.
  if (now - last_played_ < cooldown) return;
  last_played_ = now;
  ++impacts_;
  source->PlayOneShot(clip, volume);
}

}  // namespace engine::vehicle
