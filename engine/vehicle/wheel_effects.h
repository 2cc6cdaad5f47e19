// WheelEffects: tyre smoke, skid marks and skid sound of one wheel, driven by the truck's
// drive model while that wheel slides.
//
// Put one on each wheel, on the WheelCollider's object or a child of it; the ground contact
// comes from the WheelCollider on this object or its nearest parent. The pieces are found or
// made at Start, so a prefab needs no settings:
//   smoke      a ParticleSystem on this object or a child, else a child "tyre smoke"; its own
//              continuous emission is stopped, puffs come only from EmitTyreSmoke
//   skid trail a TrailRenderer on a child, else a child "skid trail"; it is the template of
//              up to maxTrails trails this wheel lays, one at a time
//   skid sound an AudioSource on this object, else one added, looping "clip:SkidLoop"
//
// Skid marks: while marks are being laid, the current trail's object is kept at the tyre's
// contact patch (lying in the ground plane), emitting while the wheel touches the ground.
// EndSkidTrail detaches that trail from the wheel, so it stays on the road and fades, and
// the next EmitTyreSmoke starts another; past maxTrails the oldest finished trail is cleared
// and reused, so live trails per wheel stay bounded and a frame's cost stays constant. The
// wheel's trails are destroyed with this component; a trail destroyed by someone else (a
// scene switch under a persistent truck) is simply forgotten and made anew when needed.
// Where nothing is drawn (headless) it makes no smoke or trails and lays nothing: only the
// renderer would read them; the skid sound plays as anywhere. Main thread only.
#pragma once

#include <vector>

#include "engine/core/registry.h"

namespace engine::render {
class ParticleSystem;
class TrailRenderer;
}  // namespace engine::render
namespace engine::audio {
class AudioSource;
}
namespace engine::physics {
class WheelCollider;
}

namespace engine::vehicle {

class SkidMark;

class WheelEffects : public Component {
  ENGINE_COMPONENT(WheelEffects)
 public:
  // Settings (all optional; see the banner for what is found or made).
  Ref<render::ParticleSystem> smoke;          // "tyreSmoke"
  Ref<render::TrailRenderer> skid_trail;      // "skidTrail": template, on a child object
  Ref<audio::AudioSource> skid_sound;         // "skidSound"
  int smoke_per_step = 1;                     // "smokePerStep": particles per EmitTyreSmoke
  int max_trails = 4;                         // "maxTrails": live trails of this wheel, 1..16

  // Emits a puff of smoke at the contact point (none while airborne) and makes the skid
  // trail lay marks until EndSkidTrail. Called each fixed step while the tyre slides.
  // EmitTyreSmoke and PlayAudio do nothing while this component is disabled or inactive.
  void EmitTyreSmoke();
  // Starts the looped skid sound; does nothing while it already plays.
  void PlayAudio();
  // Stops the skid sound.
  void StopAudio();
  // Stops laying marks: the current trail is left on the road to fade.
  void EndSkidTrail();
  // The skid sound is playing (registered as the read-only property "PlayingAudio").
  bool playing_audio() const;

  // State, for tools and tests.
  bool laying_marks() const { return current_ >= 0; }
  // The trail laying marks now; nullptr when none.
  render::TrailRenderer* current_trail() const;
  // Trails this wheel owns now (the current one and finished ones still on the road).
  int trail_count() const;
  physics::WheelCollider* wheel() const { return wheel_; }

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class SkidMark;
  // Finds or makes the smoke, trail and sound; idempotent.
  void Setup();
  // The smoke and trail part of Setup.
  void SetupLooks();
  // Puts `trail`'s object at the contact patch; false when the wheel is airborne.
  bool PlaceAtContact(Transform& piece) const;
  // A trail for the next marks: a new one while fewer than max_trails exist, else the oldest.
  int StartTrail();
  render::TrailRenderer* MakeTrail();
  void Adopt(render::TrailRenderer* trail);
  void Forget(const SkidMark* mark);

  physics::WheelCollider* wheel_ = nullptr;
  std::vector<render::TrailRenderer*> trails_;  // ring of max_trails slots, null = free
  int current_ = -1;                            // slot laying marks, -1 when none
  int newest_ = -1;                             // slot started last
  bool set_up_ = false;
  bool drawn_ = true;  // the screen is drawn: smoke and marks are worth making
  bool trails_unavailable_ = false;
};

// Tags a skid trail object with the wheel that lays it, so that each side learns when the
// other goes away. Added and removed by WheelEffects; it has no settings.
class SkidMark : public Component {
  ENGINE_COMPONENT(SkidMark)
 public:
  WheelEffects* owner() const { return owner_; }
  void OnDestroy() override;

 private:
  friend class WheelEffects;
  WheelEffects* owner_ = nullptr;
};

}  // namespace engine::vehicle
