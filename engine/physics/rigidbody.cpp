/*
 * Turns settings and commands on a component into changes to a Bullet body, reached through a
 * BodyRecord. Setters such as set_mass store the value and mark the record, and the rebuild waits
 * for the next flush. Calls that need the body go through Live(), which flushes first, so earlier
 * changes are already in effect. Continuous forces gather in the record until the world's step
 * applies them, while impulses and velocity changes act on the body at once.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {

Rigidbody::~Rigidbody() {
  // OnDisable clears world_, so a component that was disabled first is not removed twice.
  if (world_ && record_) world_->impl_->RemoveBody(this);
}

void Rigidbody::OnEnable() {
  world_ = PhysicsWorld::Of(engine());
  if (!world_) return WarnNoWorld("Rigidbody");
  world_->impl_->AddBody(this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->impl_->RemoveBody(this);
  world_ = nullptr;
}

void Rigidbody::MarkRebuild() {
  // Without a record there is nothing to rebuild; the stored setting is read when the component is
  // enabled.
  if (!world_ || !record_) return;
  // The record's flag says which body needs work, the world's flag that there is work at all.
  record_->shape_dirty = true;
  world_->impl_->dirty = true;
}

BodyRecord* Rigidbody::Live() const {
  if (!world_ || !record_) return nullptr;
  world_->impl_->Flush();
  // The record is tested again because the flush may have changed it or left it without a Bullet
  // body.
  return record_ && record_->body ? record_ : nullptr;
}

void Rigidbody::set_mass(float m) {
  mass = m;
  MarkRebuild();
}

void Rigidbody::set_drag(float d) {
  drag = d;
  MarkRebuild();
}

void Rigidbody::set_angular_drag(float d) {
  angular_drag = d;
  MarkRebuild();
}

void Rigidbody::set_use_gravity(bool g) {
  use_gravity = g;
  MarkRebuild();
}

void Rigidbody::set_is_kinematic(bool k) {
  if (k == is_kinematic) return;
  is_kinematic = k;
  if (!world_ || !record_) return;
  // Triangle-mesh colliders may need their hull now: rebuild the member shapes too.
  for (ColliderRecord* m : record_->members) m->shape_dirty = true;
  MarkRebuild();
}

Vec3 Rigidbody::center_of_mass() const {
  // Called only for its flush, so that a pending rebuild can update com_ before it is read.
  Live();
  return com_;
}

void Rigidbody::set_center_of_mass(const Vec3& local) {
  // A separate flag lets a centre of (0,0,0) be set on purpose and still differ from the automatic
  // one.
  com_set_ = true;
  com_ = local;
  MarkRebuild();
}

void Rigidbody::ResetCenterOfMass() {
  com_set_ = false;
  MarkRebuild();
}

Vec3 Rigidbody::world_center_of_mass() const {
  if (BodyRecord* r = Live()) return FromBt(r->body->getCenterOfMassPosition());
  return transform()->TransformPoint(com_);
}

Vec3 Rigidbody::velocity() const {
  BodyRecord* r = Live();
  return r ? FromBt(r->body->getLinearVelocity()) : initial_velocity;
}

void Rigidbody::set_velocity(const Vec3& v) {
  BodyRecord* r = Live();
  if (!r) {
    // With no body yet, the value is kept as the starting velocity, which velocity() also returns
    // until then.
    initial_velocity = v;
    return;
  }
  if (is_kinematic) return;
  r->body->setLinearVelocity(ToBt(v));
  // Setting a velocity does not wake a sleeping body in Bullet, so it is woken explicitly.
  r->body->activate(true);
}

Vec3 Rigidbody::angular_velocity() const {
  BodyRecord* r = Live();
  return r ? FromBt(r->body->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::set_angular_velocity(const Vec3& w) {
  BodyRecord* r = Live();
  if (!r || is_kinematic) return;
  r->body->setAngularVelocity(ToBt(w));
  r->body->activate(true);
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& world_point) const {
  BodyRecord* r = Live();
  if (!r) return Vec3(0);
  // Bullet wants the offset from the centre of mass, in world axes, and adds the spin's share.
  // With velocity (3,0,0), spin (0,2,0) and offset (1,0,0), the point moves at (3,0,-2).
  return FromBt(r->body->getVelocityInLocalPoint(ToBt(world_point) -
                                                 r->body->getCenterOfMassPosition()));
}

Vec3 Rigidbody::position() const {
  BodyRecord* r = Live();
  // The record is preferred because the transform may hold a blended pose between steps.
  return r && r->has_pose ? r->cur_pos : transform()->position();
}

Quat Rigidbody::rotation() const {
  BodyRecord* r = Live();
  return r && r->has_pose ? r->cur_rot : transform()->rotation();
}

void Rigidbody::set_position(const Vec3& p) {
  // Written before Live(), so the position holds without a body, and a body built by that flush
  // finds it already in place.
  transform()->set_position(p);
  BodyRecord* r = Live();
  if (!r) return;
  Quat q = r->has_pose ? r->cur_rot : transform()->rotation();
  transform()->SetPositionAndRotation(p, q);
  // Bullet places a body by its centre of mass, not its object's origin. With p (5,0,0), no
  // rotation and com (0,1,0), the body goes to (5,1,0).
  btTransform pose = ToBt(p + q * r->com, q);
  r->body->setWorldTransform(pose);
  r->body->setInterpolationWorldTransform(pose);
  r->body->activate(true);
  // Equal previous and current poses stop interpolation from sweeping across the jump. The written
  // pose is updated too, so the next sync does not take this for a write by game code.
  r->prev_pos = r->cur_pos = r->written_pos = transform()->position();
  r->prev_rot = r->cur_rot = r->written_rot = transform()->rotation();
  r->interpolated = false;
}

void Rigidbody::set_rotation(const Quat& q) {
  BodyRecord* r = Live();
  if (!r) {
    transform()->set_rotation(q);
    return;
  }
  // Starts from the true position, since a blended one from the transform would shift the body.
  Vec3 p = r->has_pose ? r->cur_pos : transform()->position();
  transform()->SetPositionAndRotation(p, q);
  btTransform pose = ToBt(p + q * r->com, q);
  r->body->setWorldTransform(pose);
  r->body->setInterpolationWorldTransform(pose);
  r->body->activate(true);
  r->prev_pos = r->cur_pos = r->written_pos = transform()->position();
  r->prev_rot = r->cur_rot = r->written_rot = transform()->rotation();
  r->interpolated = false;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  BodyRecord* r = Live();
  if (!r || is_kinematic) return;
  btRigidBody& b = *r->body;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::kForce: r->force += f; break;
    // Scaled by mass to become a force: 3 m/s² on 2 kg adds 6 N.
    case ForceMode::kAcceleration: r->force += f * mass; break;
    case ForceMode::kImpulse: b.applyCentralImpulse(f); break;
    case ForceMode::kVelocityChange: b.setLinearVelocity(b.getLinearVelocity() + f); break;
  }
  b.activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& local_force, ForceMode mode) {
  AddForce(rotation() * local_force, mode);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& world_point, ForceMode mode) {
  BodyRecord* r = Live();
  if (!r || is_kinematic) return;
  btRigidBody& b = *r->body;
  btVector3 rel = ToBt(world_point) - b.getCenterOfMassPosition();
  btVector3 f = ToBt(force);
  switch (mode) {
    // The mass-independent modes are scaled by mass, then share the code of their plain
    // counterpart.
    case ForceMode::kAcceleration: f *= mass; [[fallthrough]];
    case ForceMode::kForce:
      r->force += f;
      // The lever arm makes the torque: 10 N along Y applied 1 m along X from the centre gives 10
      // N·m about Z.
      r->torque += rel.cross(f);
      break;
    case ForceMode::kVelocityChange: f *= mass; [[fallthrough]];
    case ForceMode::kImpulse: b.applyImpulse(f, rel); break;
  }
  b.activate(true);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  BodyRecord* r = Live();
  if (!r || is_kinematic) return;
  btRigidBody& b = *r->body;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::kForce: r->torque += t; break;
    // Bullet stores the inverse inertia tensor; inverting it gives the world inertia that turns
    // angular acceleration into torque.
    case ForceMode::kAcceleration: r->torque += b.getInvInertiaTensorWorld().inverse() * t; break;
    case ForceMode::kImpulse: b.applyTorqueImpulse(t); break;
    case ForceMode::kVelocityChange: b.setAngularVelocity(b.getAngularVelocity() + t); break;
  }
  b.activate(true);
}

bool Rigidbody::IsSleeping() const {
  BodyRecord* r = Live();
  return r && r->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
  BodyRecord* r = Live();
  if (!r || is_kinematic) return;
  // Velocities are zeroed first, so the body does not resume its old motion when woken.
  r->body->setLinearVelocity(btVector3(0, 0, 0));
  r->body->setAngularVelocity(btVector3(0, 0, 0));
  r->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (BodyRecord* r = Live()) r->body->activate(true);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass);
  t.Field("drag", &Rigidbody::drag);
  t.Field("angularDrag", &Rigidbody::angular_drag);
  t.Field("useGravity", &Rigidbody::use_gravity);
  t.Field("isKinematic", &Rigidbody::is_kinematic);
  t.Field("interpolate", &Rigidbody::interpolate);
  // The reflected name is bound to the starting velocity, not to the live value that velocity()
  // returns.
  t.Field("velocity", &Rigidbody::initial_velocity);
  t.Operation("WakeUp", &Rigidbody::WakeUp);
  t.Operation("Sleep", &Rigidbody::Sleep);
  t.Property("isSleeping", &Rigidbody::IsSleeping);
}

}  // namespace engine::physics
