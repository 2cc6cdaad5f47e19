#include "engine/vehicle/wheel_effects.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/effects.h"
#include "engine/vehicle/loop_source.h"

namespace engine::vehicle {
namespace {

constexpr int kMaxTrailsLimit = 16;

// A T on `object`, or on a new child `child_name` of it when given; nullptr after one error
// line when T is not registered.
template <class T>
T* AddPiece(Component& owner, GameObject* object, const char* child_name = nullptr) {
  if (!Registry::Global().Find(typeid(T))) {
    log::Error(std::string(owner.type().name()) + " on " + owner.game_object()->Path() + ": " +
               std::string(T::kTypeName) + " is not registered");
    return nullptr;
  }
  if (child_name) object = owner.engine().CreateObject(child_name, object);
  return object->AddComponent<T>();
}

// First T strictly below `object` (inactive children count: a prefab may keep them off).
template <class T>
T* FindInChildren(GameObject* object) {
  for (Transform* c : object->transform().children())
    if (T* t = c->game_object()->GetComponentInChildren<T>(true)) return t;
  return nullptr;
}

// A tyre-smoke puff: pale, rising slowly, growing and fading over a second and a half.
void TuneSmoke(render::ParticleSystem& p) {
  p.play_on_awake = false;
  p.emission_rate = 0;
  p.lifetime = 1.5f;
  p.speed = 1.2f;
  p.spread_angle = 40;
  p.radius = 0.15f;
  p.start_size = 0.6f;
  p.end_size = 2.6f;
  p.start_color = Color(0.85f, 0.85f, 0.85f, 0.5f);
  p.end_color = Color(0.9f, 0.9f, 0.9f, 0);
  p.gravity = -0.03f;
  p.drag = 1.0f;
  p.max_particles = 96;
}

// Dark rubber on asphalt, about a tyre wide, fading over a few seconds.
void TuneTrail(render::TrailRenderer& t) {
  t.width = 0.35f;
  t.time = 8;
  t.min_distance = 0.3f;
  t.max_points = 160;
  t.color = Color(0.06f, 0.06f, 0.06f, 0.65f);
}

}  // namespace

void WheelEffects::Reflect(TypeBuilder<WheelEffects>& t) {
  t.Field("tyreSmoke", &WheelEffects::smoke);
  t.Field("skidTrail", &WheelEffects::skid_trail);
  t.Field("skidSound", &WheelEffects::skid_sound);
  t.Field("smokePerStep", &WheelEffects::smoke_per_step);
  t.Field("maxTrails", &WheelEffects::max_trails);
  t.Operation("EmitTyreSmoke", &WheelEffects::EmitTyreSmoke);
  t.Operation("PlayAudio", &WheelEffects::PlayAudio);
  t.Operation("StopAudio", &WheelEffects::StopAudio);
  t.Operation("EndSkidTrail", &WheelEffects::EndSkidTrail);
  t.Property("PlayingAudio", &WheelEffects::playing_audio);
  t.Property("layingMarks", &WheelEffects::laying_marks);
  t.Property("trailCount", &WheelEffects::trail_count);
}

void WheelEffects::Start() { Setup(); }

void WheelEffects::Setup() {
  if (set_up_) return;
  set_up_ = true;
  GameObject* self = game_object();
  for (Transform* t = transform(); t && !wheel_; t = t->parent())
    wheel_ = t->game_object()->GetComponent<physics::WheelCollider>();
  if (!wheel_)
    log::Warning("WheelEffects on " + self->Path() +
                 ": no WheelCollider on it or its parents; no smoke or marks");
  drawn_ = engine().screen().drawn;
  if (drawn_)
    SetupLooks();
  else
    set_resting(true);  // no marks to keep under the tyre
  skid_sound = PrepareLoopSource(*this, skid_sound.get(), "SkidLoop");
  if (skid_sound && skid_sound->is_playing()) skid_sound->Stop();
}

void WheelEffects::SetupLooks() {
  GameObject* self = game_object();
  if (!smoke) smoke = self->GetComponent<render::ParticleSystem>();
  if (!smoke) smoke = FindInChildren<render::ParticleSystem>(self);
  if (!smoke && (smoke = AddPiece<render::ParticleSystem>(*this, self, "tyre smoke")))
    TuneSmoke(*smoke);
  if (smoke) smoke->Stop();  // puffs come from EmitTyreSmoke only

  if (skid_trail && skid_trail->game_object() == self) {
    // The trail object is moved to the ground every frame: it cannot be the wheel itself.
    log::Error("WheelEffects on " + self->Path() +
               ": skidTrail must be on a child object; using a trail of its own");
    skid_trail = nullptr;
  }
  if (skid_trail)
    for (SkidMark* m : skid_trail->game_object()->GetComponents<SkidMark>())
      if (m->owner_ && m->owner_ != this) skid_trail = nullptr;  // another wheel's marks
  if (!skid_trail) skid_trail = FindInChildren<render::TrailRenderer>(self);
  max_trails = std::clamp(max_trails, 1, kMaxTrailsLimit);
  trails_.assign(static_cast<size_t>(max_trails), nullptr);
  if (skid_trail) {
    skid_trail->SetEmitting(false);
    skid_trail->Clear();
    Adopt(skid_trail.get());
    trails_[0] = skid_trail.get();
    newest_ = max_trails - 1;  // so the template is the first trail used
  }
}

bool WheelEffects::PlaceAtContact(Transform& piece) const {
  physics::WheelHit hit;
  if (!wheel_ || !wheel_->GetGroundHit(hit)) return false;
  if (glm::dot(hit.forward_dir, hit.forward_dir) > 1e-6f &&
      glm::dot(hit.normal, hit.normal) > 1e-6f)
    piece.SetPositionAndRotation(hit.point, math::LookRotation(hit.forward_dir, hit.normal));
  else
    piece.set_position(hit.point);
  return true;
}

void WheelEffects::EmitTyreSmoke() {
  if (!is_active_and_enabled()) return;
  Setup();
  if (!drawn_) return;
  if (smoke && smoke_per_step > 0 && PlaceAtContact(*smoke->transform()))
    smoke->Emit(smoke_per_step);
  if (current_ < 0) current_ = StartTrail();
  if (render::TrailRenderer* trail = current_trail())
    trail->SetEmitting(PlaceAtContact(*trail->transform()));
}

void WheelEffects::Update() {
  // Keep the marks under the tyre between fixed steps; lift off while airborne.
  if (render::TrailRenderer* trail = current_trail())
    trail->SetEmitting(PlaceAtContact(*trail->transform()));
}

void WheelEffects::EndSkidTrail() {
  render::TrailRenderer* trail = current_trail();
  current_ = -1;
  if (!trail) return;
  trail->SetEmitting(false);
  // Off the wheel, so the finished marks stay where they were laid.
  trail->transform()->SetParent(nullptr, true);
}

int WheelEffects::StartTrail() {
  if (trails_.empty()) return -1;
  const int slot = (newest_ + 1) % static_cast<int>(trails_.size());
  render::TrailRenderer*& trail = trails_[static_cast<size_t>(slot)];
  if (!trail) {
    trail = MakeTrail();
    if (!trail) return -1;
  } else {
    trail->Clear();  // the oldest finished marks make way
    trail->transform()->SetParent(transform(), true);
  }
  newest_ = slot;
  return slot;
}

render::TrailRenderer* WheelEffects::MakeTrail() {
  render::TrailRenderer* trail = nullptr;
  // Copies of the template keep its look; without one, a default trail.
  render::TrailRenderer* model = skid_trail.get();
  if (model) {
    GameObject* copy = engine().Instantiate(model->game_object(), game_object());
    trail = copy->GetComponent<render::TrailRenderer>();  // its SkidMark copy is reused
  } else if (!trails_unavailable_) {
    trail = AddPiece<render::TrailRenderer>(*this, game_object(), "skid trail");
    if (trail) TuneTrail(*trail);
    trails_unavailable_ = !trail;  // said once, not every step
  }
  if (!trail) return nullptr;
  trail->SetEmitting(false);
  trail->Clear();
  Adopt(trail);
  return trail;
}

void WheelEffects::Adopt(render::TrailRenderer* trail) {
  GameObject* o = trail->game_object();
  SkidMark* mark = nullptr;
  for (SkidMark* m : o->GetComponents<SkidMark>())
    if (!m->owner_ || m->owner_ == this) mark = m;
  if (!mark) mark = AddPiece<SkidMark>(*this, o);
  if (mark) mark->owner_ = this;
}

void WheelEffects::Forget(const SkidMark* mark) {
  for (size_t i = 0; i < trails_.size(); ++i) {
    if (!trails_[i] || trails_[i]->game_object() != mark->game_object()) continue;
    if (trails_[i] == skid_trail) skid_trail = nullptr;
    trails_[i] = nullptr;
    if (current_ == static_cast<int>(i)) current_ = -1;
  }
}

render::TrailRenderer* WheelEffects::current_trail() const {
  return current_ >= 0 ? trails_[static_cast<size_t>(current_)] : nullptr;
}

int WheelEffects::trail_count() const {
  return static_cast<int>(std::count_if(trails_.begin(), trails_.end(),
                                        [](const render::TrailRenderer* t) { return t; }));
}

void WheelEffects::PlayAudio() {
  if (!is_active_and_enabled()) return;
  Setup();
  if (skid_sound && !skid_sound->is_playing()) skid_sound->Play();
}

void WheelEffects::StopAudio() {
  if (skid_sound) skid_sound->Stop();
}

bool WheelEffects::playing_audio() const { return skid_sound && skid_sound->is_playing(); }

void WheelEffects::OnDisable() {
  EndSkidTrail();
  StopAudio();
}

void WheelEffects::OnDestroy() {
  for (render::TrailRenderer*& trail : trails_) {
    if (!trail) continue;
    GameObject* o = trail->game_object();
    for (SkidMark* m : o->GetComponents<SkidMark>())
      if (m->owner_ == this) m->owner_ = nullptr;
    // Trails still on the wheel go with it; finished ones on the road go now.
    if (!trail->transform()->IsChildOf(transform())) engine().Destroy(o);
    trail = nullptr;
  }
  current_ = -1;
}

// ---- SkidMark --------------------------------------------------------------------------

void SkidMark::Reflect(TypeBuilder<SkidMark>&) {}

void SkidMark::OnDestroy() {
  if (owner_) owner_->Forget(this);
  owner_ = nullptr;
}

}  // namespace engine::vehicle
