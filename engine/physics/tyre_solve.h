// Engine-internal: the wheel colliders' tyre friction solve, sequential impulses over a body's
// grounded wheels until a pass changes nothing that matters. A body alone may stand on moving
// bodies; bodies that stand on nothing that moves are solved up to sixteen at a time, each in
// a lane of the processor's vector unit, by the same arithmetic, step for step, as alone.
// Included only by engine/physics sources and their tests. Main thread only (the physics step).
#pragma once

#include <btBulletDynamicsCommon.h>

namespace engine::physics {

struct BodyRecord;
struct WheelRecord;

// btRigidBody::applyImpulse step for step, inlined (Bullet's own copy is left out of line).
[[gnu::always_inline]] inline void ApplyImpulse(btRigidBody& body, const btVector3& impulse,
                                                const btVector3& rel) {
  if (body.getInvMass() == 0) return;
  body.applyCentralImpulse(impulse);
  body.applyTorqueImpulse(rel.cross(impulse * body.getLinearFactor()));
}

// A body's velocities held over the tyre passes, changed by the very arithmetic of
// btRigidBody's getVelocityInLocalPoint and impulses: each wheel reads what the wheel before it
// left without a round trip through the body.
struct HeldVelocity {
  HeldVelocity() = default;
  explicit HeldVelocity(const btRigidBody& b)
      : lin(b.getLinearVelocity()),
        ang(b.getAngularVelocity()),
        inv_inertia(b.getInvInertiaTensorWorld()),
        lin_factor(b.getLinearFactor()),
        ang_factor(b.getAngularFactor()),
        inv_mass(b.getInvMass()) {}
  [[gnu::always_inline]] btVector3 At(const btVector3& rel) const { return lin + ang.cross(rel); }
  [[gnu::always_inline]] void Apply(const btVector3& impulse, const btVector3& rel) {
    if (inv_mass == 0) return;
    lin += impulse * lin_factor * inv_mass;
    ang += inv_inertia * rel.cross(impulse * lin_factor) * ang_factor;
  }
  void Store(btRigidBody& b) const {
    b.setLinearVelocity(lin);
    b.setAngularVelocity(ang);
  }
  btVector3 lin, ang;
  btMatrix3x3 inv_inertia;
  btVector3 lin_factor, ang_factor;
  btScalar inv_mass = 0;
};

// One body's tyre solve: its wheels' contact frames, bounds and accumulated impulses are in
// its WheelRecords (set up by the ground pass of the step).
struct TyreSolve {
  BodyRecord* b = nullptr;
  HeldVelocity held;
  btVector3 g_dt{0, 0, 0};  // the coming step's gravity, held against
};

// Solves one body, whose wheels may stand on moving bodies (they take the opposite impulses),
// and leaves the result in `s.held` and the wheels.
void SolveTyresAlone(TyreSolve& s);

// The most bodies SolveTyresSideBySide takes at once (the world's tyre batch by default).
constexpr int kSideBySide = 16;

// Solves `n` (1 to kSideBySide) bodies none of whose wheels stands on a moving body, side by
// side; each ends exactly as SolveTyresAlone would leave it.
void SolveTyresSideBySide(TyreSolve* s, int n);

}  // namespace engine::physics
