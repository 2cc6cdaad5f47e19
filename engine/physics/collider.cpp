/*
 * Ties collider components to the engine's PhysicsWorld while they are enabled, and registers
 * their fields for reflection. Enabling looks up the world and adds the collider; disabling
 * removes it and clears world_, which the other methods test before they touch the world. Refresh
 * only flags a changed shape and leaves the rebuilding to the world.
 */
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {

void WarnNoWorld(std::string_view what) {
  // One flag for the whole process: the first component to report is named and later ones stay
  // quiet.
  static bool warned = false;
  if (warned) return;
  warned = true;
  log::Warning("physics: " + std::string(what) +
               " enabled but the engine has no PhysicsWorld; physics components stay inert");
}

Collider::~Collider() {
  // Covers a collider destroyed while still enabled; after OnDisable world_ is null, so it is not
  // removed twice.
  if (world_ && record_) world_->impl_->RemoveCollider(this);
}

Rigidbody* Collider::attached_rigidbody() const {
  if (!record_) return nullptr;
  // Flushed before the owner is read, so that pending world changes are not missed.
  if (world_) world_->impl_->Flush();
  return record_->owner ? record_->owner->rb : nullptr;
}

void Collider::Refresh() {
  if (!record_ || !world_) return;
  record_->shape_dirty = true;
  world_->impl_->dirty = true;
}

void Collider::OnEnable() {
  world_ = PhysicsWorld::Of(engine());
  if (!world_) return WarnNoWorld(std::string(type().name()));
  world_->impl_->AddCollider(this);
}

void Collider::OnDisable() {
  if (world_) world_->impl_->RemoveCollider(this);
  world_ = nullptr;
}

namespace {
template <class T>
void ReflectCommon(TypeBuilder<T>& t) {
  // The template keyword is needed because the type of t depends on T.
  t.template Field<Vec3>("center", &T::center);
  t.template Field<bool>("isTrigger", &T::is_trigger);
  t.template Field<bool>("queryOnly", &T::query_only);
  t.template Field<float>("friction", &T::friction);
  t.template Field<float>("bounciness", &T::bounciness);
}
}  // namespace

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCommon(t);
  t.Field("size", &BoxCollider::size);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCommon(t);
  t.Field("radius", &SphereCollider::radius);
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCommon(t);
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
  t.Field("direction", &CapsuleCollider::direction);
}

}  // namespace engine::physics
