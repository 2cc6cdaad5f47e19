// The wheel colliders' per-step work: inputs and frames once per fixed step (PrepareWheels),
// then, before every Bullet sub-step (PreTick), ground sweeps, suspension, wheel spin and the
// tyre friction solve for each body's wheels. Everything is applied as velocity impulses.
// The tyre solve of a truck standing on nothing that moves touches only its own velocities, so
// the solves of such trucks wait in a batch and run side by side (tyre_solve.h), each truck's
// arithmetic as it would run alone; a truck standing on a moving body is solved at once.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/tyre_solve.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/world_impl.h"

namespace engine::physics {
namespace {

constexpr float kHugeBrake = 1e30f;        // finite stand-in for any larger brake torque
constexpr float kSlipEpsilon = 0.5f;       // m/s floor of the slip denominators
constexpr float kStickySpeed = 1.0f;       // m/s below which the tyre holds by peak grip
constexpr float kMaxAirSpin = 300.0f;      // rad/s
constexpr float kWheelDamping = 0.1f;      // N·m·s of bearing drag
constexpr float kMinUpDot = 0.5f;          // reject ground steeper than 60° from the wheel's up
constexpr float kTurn = 6.2831853f;        // rad the spin angle wraps at

float Finite(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }

// Peak grip held up to the extremum slip, the curve beyond it.
float GripBound(const WheelFrictionCurve& c, float slip) {
  float s = std::abs(slip);
  if (s <= c.extremum_slip) return std::max(c.extremum_value * c.stiffness, 0.0f);
  return std::max(c.Evaluate(s), 0.0f);
}

[[gnu::always_inline]] inline float InvMassAlong(const btRigidBody& b, const btVector3& rel,
                                                 const btVector3& dir) {
  btVector3 rn = rel.cross(dir);
  return b.getInvMass() + rn.dot(b.getInvInertiaTensorWorld() * rn);
}

[[gnu::always_inline]] inline void ApplyPair(btRigidBody& body, btRigidBody* ground,
                                             const btVector3& impulse, const btVector3& rel,
                                             const btVector3& point) {
  ApplyImpulse(body, impulse, rel);
  if (ground) ApplyImpulse(*ground, -impulse, point - ground->getCenterOfMassPosition());
}

[[gnu::always_inline]] inline btVector3 RelVelocity(const btRigidBody& body, btRigidBody* ground,
                                                    const btVector3& rel, const btVector3& point) {
  btVector3 v = body.getVelocityInLocalPoint(rel);
  if (ground) v -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
  return v;
}

// The bodies whose tyre solves are put off so that several run side by side. Only a body none
// of whose wheels stands on a moving body goes in: its solve changes nothing another body's
// ground work reads, and nothing else changes it.
struct TyreBatch {
  static constexpr int kSize = kSideBySide;
  int count = 0;
  std::array<TyreSolve, kSize> solves;
};

// 1-6: sweep, suspension, spin, contact frame and friction bounds, per wheel. `batch` is solved
// first when a wheel turns out to stand on a moving body, whose velocities it then reads and
// changes. True when a wheel stands on a moving body.
bool SolveGround(WorldImpl& impl, BodyRecord& b, float dt, TyreBatch& batch);
void SolveTyres(WorldImpl& impl, TyreBatch& batch, float dt);

bool SolveGround(WorldImpl& impl, BodyRecord& b, float dt, TyreBatch& batch) {
  btRigidBody& body = *b.body;
  bool on_body = false;
  const btTransform& tf = body.getWorldTransform();
  btVector3 com = body.getCenterOfMassPosition();
  btVector3 g = body.getGravity();
  btScalar g_len = g.length();
  btVector3 g_dir = g_len > 0 ? g / g_len : btVector3(0, 0, 0);
  uint32_t mask = impl.MaskOf(b.layer);

  // The bodies near any of the wheels' sweeps: each sweep (from a radius above the top of its
  // travel to the bottom, padded by the radius) stays within reach of its wheel's top.
  btVector3 near_lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), near_hi = -near_lo;
  for (WheelRecord* w : b.wheels) {
    const btScalar reach = (std::max(w->radius, w->travel) + w->radius) * 1.001f + 1e-3f;
    w->top = tf * w->attach_local;
    near_lo.setMin(w->top - btVector3(reach, reach, reach));
    near_hi.setMax(w->top + btVector3(reach, reach, reach));
  }
  FindNearBodies(impl, b, near_lo, near_hi, mask, impl.near_bodies);

  for (WheelRecord* w : b.wheels) {
    const WheelCollider& wc = *w->wheel;
    const float r = w->radius, dist = w->travel, inertia = w->inertia;
    const btMatrix3x3& rot = tf.getBasis();
    btVector3 up = rot * w->up_local;
    btVector3 right0 = rot * w->right_local;
    btVector3 heading = rot * w->heading_local;
    const btVector3 top = w->top;

    // Spin from motor (implicit bearing drag) and brake.
    w->omega = (w->omega + dt * w->motor / inertia) / (1 + kWheelDamping * dt / inertia);
    w->locked = false;
    w->brake_budget = 0;
    if (w->brake > 0) {
      float stop = std::abs(w->omega) * inertia / dt;
      if (w->brake >= stop) {
        w->locked = true;
        w->brake_budget = std::min((w->brake - stop) * dt / r, kHugeBrake);
        w->omega = 0;
      } else {
        w->omega -= std::copysign(w->brake * dt / inertia, w->omega);
      }
    }

    btVector3 start = top + up * r, end = top - up * dist;
    WheelGroundHit sweep;
    bool hit =
        SweepWheelGround(impl, b, impl.near_bodies, w->ground_cache, start, end, r, mask, up,
                         kMinUpDot, sweep);
    btVector3 n = hit ? sweep.normal : btVector3(0, 0, 0);
    if (!hit || n.dot(up) < kMinUpDot) {
      w->grounded = false;
      w->compression = 0;
      w->hit = WheelHit{};
      w->ground = nullptr;
      w->ground_body = nullptr;
      w->omega = std::clamp(w->omega, -kMaxAirSpin, kMaxAirSpin);
      continue;
    }
    w->grounded = true;
    w->ground = sweep.object;
    w->ground_child = sweep.child;
    btRigidBody* gb = const_cast<btRigidBody*>(btRigidBody::upcast(w->ground));
    w->ground_body = gb && gb->getInvMass() > 0 ? gb : nullptr;
    if (w->ground_body) {
      if (batch.count > 0) SolveTyres(impl, batch, dt);
      on_body = true;
    }
    btVector3 centre = start.lerp(end, sweep.fraction);
    float travel = (top - centre).dot(up);  // below the top; negative past full compression
    float x = dist - travel;
    float over = std::max(x - dist, 0.0f);
    x = std::clamp(x, 0.0f, dist);
    w->compression = x;
    btVector3 p = sweep.point;
    w->point = p;
    w->normal = n;
    btVector3 rel = p + up * w->force_offset - com;
    w->rel = rel;

    // Preloaded spring-damper along the normal.
    btVector3 v = RelVelocity(body, w->ground_body, rel, p);
    float xdot = -v.dot(n);
    float ms = w->sprung_mass;
    float k = std::clamp(Finite(wc.spring), 0.0f, 0.5f * ms / (dt * dt) + 1.0f);
    float c = std::clamp(Finite(wc.damper), 0.0f, 0.9f * ms / dt + 1.0f);
    float cos_tilt = std::max(0.0f, -up.dot(g_dir));
    float force = ms * g_len * cos_tilt + k * (x - w->target) + c * xdot;
    force = std::max(force, 0.0f);
    ApplyPair(body, w->ground_body, n * (force * dt), rel, p);
    float load = force;
    if (over > 0 || x >= dist) {
      // Bump stop: no further approach, capped push-out, no bounce.
      float wn = InvMassAlong(body, rel, n);
      if (w->ground_body) wn += InvMassAlong(*w->ground_body, p - w->ground_body->getCenterOfMassPosition(), n);
      float vn = RelVelocity(body, w->ground_body, rel, p).dot(n);
      float bias = std::min(over * 0.2f / dt, 1.0f);
      if (vn < bias && wn > 0) {
        float lambda = (bias - vn) / wn;
        ApplyPair(body, w->ground_body, n * lambda, rel, p);
        load += lambda / dt;
      }
    }
    w->load = load;

    // Contact frame.
    btVector3 f = heading - n * heading.dot(n);
    if (f.length2() < 1e-8f) f = n.cross(right0);
    f.normalize();
    btVector3 s = n.cross(f);
    w->fwd = f;
    w->side = s;
    w->w_fwd = InvMassAlong(body, rel, f);
    w->w_side = InvMassAlong(body, rel, s);
    if (w->ground_body) {
      btVector3 gr = p - w->ground_body->getCenterOfMassPosition();
      w->w_fwd += InvMassAlong(*w->ground_body, gr, f);
      w->w_side += InvMassAlong(*w->ground_body, gr, s);
    }
    w->w_roll = w->w_fwd + r * r / inertia;

    // Friction bounds from the slips going in.
    btVector3 vg = RelVelocity(body, w->ground_body, rel, p) + g * dt;
    float v_long = vg.dot(f), v_lat = vg.dot(s);
    float denom = std::max(std::abs(v_long), kSlipEpsilon);
    float slip_f = (w->omega * r - v_long) / denom;
    float speed = std::max({std::abs(v_long), std::abs(v_lat), std::abs(w->omega * r)});
    float blend = std::clamp(speed / kStickySpeed, 0.0f, 1.0f);
    w->sticky = blend < 1.0f;
    const float peak_f = w->peak_fwd, peak_s = w->peak_side;
    float mu_f = peak_f + (GripBound(wc.forward_friction, slip_f) - peak_f) * blend;
    // Within the extremum the slip angle's value does not matter: its arc tangent is left out.
    const float grip_s = std::abs(v_lat) <= denom * w->side_peak_ratio
                             ? peak_s
                             : GripBound(wc.sideways_friction, std::atan2(v_lat, denom));
    float mu_s = peak_s + (grip_s - peak_s) * blend;
    w->max_fwd = mu_f * load * dt;
    w->max_side = mu_s * load * dt;
    if (w->locked) w->max_fwd = std::min(w->max_fwd, w->brake_budget);
    w->acc_fwd = 0;
    w->acc_side = 0;
  }

  return on_body;
}

void ReportSlips(WorldImpl& impl, BodyRecord& b, float dt);

// 7 for the bodies of the batch (side by side, or one alone, which may stand on moving
// bodies), then 8.
void SolveTyres(WorldImpl& impl, TyreBatch& batch, float dt) {
  if (batch.count == 1)
    SolveTyresAlone(batch.solves[0]);
  else
    SolveTyresSideBySide(batch.solves.data(), batch.count);
  for (int k = 0; k < batch.count; ++k) {
    TyreSolve& t = batch.solves[k];
    t.held.Store(*t.b->body);
    ReportSlips(impl, *t.b, dt);
  }
  batch.count = 0;
}

// Puts the tyre solve of `b`, whose ground work is done, into the batch; solves the batch when
// it holds the world's tyre batch or when `b` stands on a moving body (then alone, at once).
void QueueTyres(WorldImpl& impl, BodyRecord& b, bool on_body, TyreBatch& batch, float dt) {
  btRigidBody& body = *b.body;
  batch.solves[batch.count++] = TyreSolve{&b, HeldVelocity(body), body.getGravity() * dt};
  if (on_body || batch.count >= impl.tyre_batch) SolveTyres(impl, batch, dt);
}

// 8: report the slips left after the solve.
void ReportSlips(WorldImpl& impl, BodyRecord& b, float dt) {
  btRigidBody& body = *b.body;
  const btVector3 g = body.getGravity();
  for (WheelRecord* w : b.wheels) {
    const float r = w->radius;
    // fmod returns an angle already within a turn as it is: most steps need no call.
    const float spin = w->spin_angle + w->omega * dt;
    w->spin_angle = std::abs(spin) < kTurn ? spin : std::fmod(spin, kTurn);
    if (!w->grounded) continue;
    btVector3 vg = RelVelocity(body, w->ground_body, w->rel, w->point) + g * dt;
    float v_long = vg.dot(w->fwd), v_lat = vg.dot(w->side);
    float denom = std::max(std::abs(v_long), kSlipEpsilon);
    WheelHit& h = w->hit;
    h.point = FromBt(w->point);
    h.normal = FromBt(w->normal);
    h.forward_dir = FromBt(w->fwd);
    h.sideways_dir = FromBt(w->side);
    h.force = w->load;
    h.collider = impl.ColliderOf(w->ground, w->ground_child);
    float speed = std::max({std::abs(v_long), std::abs(v_lat), std::abs(w->omega * r)});
    if (speed < kStickySpeed) {
      h.forward_slip = h.sideways_slip = 0;
    } else {
      h.forward_slip = (w->omega * r - v_long) / denom;
      h.sideways_slip = std::atan2(v_lat, denom);
    }
  }
}

}  // namespace

void WorldImpl::ComputeSprungMasses(BodyRecord& b) {
  b.sprung_dirty = false;
  size_t n = b.wheels.size();
  if (n == 0) return;
  float mass = b.rb->mass > 0 && std::isfinite(b.rb->mass) ? b.rb->mass : 1.0f;
  // Minimum-norm masses with Σm = M and Σm·p = 0 in the body's ground plane (local x, z).
  double a[3][3] = {};
  for (WheelRecord* w : b.wheels) {
    double row[3] = {1, w->attach_local.x(), w->attach_local.z()};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] += row[i] * row[j];
  }
  double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  std::vector<double> m(n, mass / static_cast<double>(n));
  if (std::abs(det) > 1e-9) {
    // y = (A Aᵀ)⁻¹ (M, 0, 0): the first column of the inverse times M.
    double y0 = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det * mass;
    double y1 = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det * mass;
    double y2 = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det * mass;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      const btVector3& p = b.wheels[i]->attach_local;
      m[i] = std::max(0.0, y0 + y1 * p.x() + y2 * p.z());
      sum += m[i];
    }
    if (sum > 0)
      for (double& v : m) v *= mass / sum;
    else
      std::fill(m.begin(), m.end(), mass / static_cast<double>(n));
  }
  for (size_t i = 0; i < n; ++i) b.wheels[i]->sprung_mass = static_cast<float>(m[i]);
}

void WorldImpl::PrepareWheels() {
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    if (b.wheels.empty() || !b.body) continue;
    Quat inv = glm::inverse(b.cur_rot);
    bool input = false;
    for (WheelRecord* w : b.wheels) {
      WheelCollider& wc = *w->wheel;
      const Transform& t = *wc.transform();
      Vec3 attach = inv * (t.TransformPoint(wc.center) - b.cur_pos) - b.com;
      w->attach_local = ToBt(attach);
      const btMatrix3x3 basis(ToBt(inv * t.rotation()));
      w->motor = Finite(wc.motor_torque);
      float brake = wc.brake_torque;
      w->brake = std::isnan(brake) || brake < 0 ? 0.0f : std::min(brake, kHugeBrake);
      w->steer = std::clamp(Finite(wc.steer_angle), -89.0f, 89.0f);
      float r = std::max(Finite(wc.radius, 0.5f), 0.05f);
      w->radius = r;
      w->travel = std::max(Finite(wc.suspension_distance, 0.3f), 0.001f);
      w->inertia = std::max(0.5f * std::max(Finite(wc.mass, 20.0f), 0.1f) * r * r, 0.01f);
      w->target = std::clamp(Finite(wc.target_position, 0.5f), 0.0f, 1.0f) * w->travel;
      w->force_offset = Finite(wc.force_app_point_distance);
      w->peak_fwd =
          std::max(wc.forward_friction.extremum_value * wc.forward_friction.stiffness, 0.0f);
      w->peak_side =
          std::max(wc.sideways_friction.extremum_value * wc.sideways_friction.stiffness, 0.0f);
      const float extremum = wc.sideways_friction.extremum_slip;
      if (!(extremum == w->side_extremum)) {
        w->side_extremum = extremum;
        // A ten-thousandth inside the bound: far more than the rounding of the slip angle.
        w->side_peak_ratio =
            extremum > 1e-6f && extremum < 1.5f ? std::tan(extremum) * (1 - 1e-4f) : -1.0f;
      }
      // The wheel's axes in the body's frame; the body turns them within the step.
      w->up_local = basis.getColumn(1).normalized();
      w->right_local = basis.getColumn(0).normalized();
      if (!(w->steer == w->turned_steer)) {  // most wheels hold their angle step after step
        const float steer = w->steer * 0.017453292f;
        w->turned_steer = w->steer;
        w->steer_cos = std::cos(steer);
        w->steer_sin = std::sin(steer);
      }
      w->heading_local =
          basis.getColumn(2).normalized() * w->steer_cos + w->right_local * w->steer_sin;
      input = input || w->motor != 0 || w->brake > 0 || w->steer != 0;
    }
    if (b.sprung_dirty) ComputeSprungMasses(b);
    if (input) b.body->activate(true);
  }
}

void WorldImpl::PreTick(btDynamicsWorld* world, btScalar dt) {
  auto* impl = static_cast<WorldImpl*>(world->getWorldUserInfo());
  TyreBatch batch;
  for (auto& bp : impl->bodies) {
    BodyRecord& b = *bp;
    if (b.wheels.empty() || !b.body || b.rb->is_kinematic) continue;
    if (!b.body->isActive()) continue;  // asleep: keep the last contact state
    const bool on_body = SolveGround(*impl, b, dt, batch);
    QueueTyres(*impl, b, on_body, batch, dt);
  }
  if (batch.count > 0) SolveTyres(*impl, batch, dt);
}

}  // namespace engine::physics
