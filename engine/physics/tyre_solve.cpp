#include "engine/physics/tyre_solve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON) && defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "engine/physics/world_impl.h"

// The lane vectors below are wider than the base instruction set's registers: GCC notes that
// passing them by value would change the calling convention, which no inlined helper here has.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace engine::physics {
namespace {

constexpr int kTyrePasses = 8;
constexpr float kSettledImpulse = 1e-3f;  // N·s: a smaller tyre pass moves a truck by ~1e-7 m/s

// One wheel's sequential impulse of a tyre pass; the largest change goes into `change`.
[[gnu::always_inline]] inline void TyreImpulse(WheelRecord& w, HeldVelocity& held,
                                               const btVector3& g_dt, float& change) {
  const float r = w.radius, inertia = w.inertia;
  btRigidBody* ground = w.ground_body;
  btVector3 vg = held.At(w.rel);
  if (ground) vg -= ground->getVelocityInLocalPoint(w.point - ground->getCenterOfMassPosition());
  vg += g_dt;
  float v_long = vg.dot(w.fwd), v_lat = vg.dot(w.side);
  float new_f = w.acc_fwd, new_s = w.acc_side;
  if (w.locked) {
    if (w.w_fwd > 0) new_f += -v_long / w.w_fwd;
  } else {
    new_f += -(v_long - w.omega * r) / w.w_roll;
  }
  if (w.w_side > 0) new_s += -v_lat / w.w_side;
  new_f = std::clamp(new_f, -w.max_fwd, w.max_fwd);
  new_s = std::clamp(new_s, -w.max_side, w.max_side);
  if (w.max_fwd > 0 && w.max_side > 0) {
    float e =
        (new_f / w.max_fwd) * (new_f / w.max_fwd) + (new_s / w.max_side) * (new_s / w.max_side);
    if (e > 1) {
      float k = 1 / std::sqrt(e);
      new_f *= k;
      new_s *= k;
    }
  }
  float df = new_f - w.acc_fwd, ds = new_s - w.acc_side;
  w.acc_fwd = new_f;
  w.acc_side = new_s;
  const btVector3 impulse = w.fwd * df + w.side * ds;
  held.Apply(impulse, w.rel);
  if (ground) ApplyImpulse(*ground, -impulse, w.point - ground->getCenterOfMassPosition());
  if (!w.locked) w.omega -= df * r / inertia;
  change = std::max({change, std::abs(df), std::abs(ds)});
}

// The bodies solved in one vector group, one in each lane.
constexpr int kLanes = 4;

// kLanes floats or lane masks (all bits set for true). Every operation acts on each lane alone
// with the rounding of the scalar one, so a lane computes what the scalar code does. Wider than
// the vector unit, an operation becomes one instruction per four lanes, side by side.
using F4 = float __attribute__((vector_size(4 * kLanes)));
using M4 = int32_t __attribute__((vector_size(4 * kLanes)));

[[gnu::always_inline]] inline F4 Sqrt(F4 v) {
  F4 r;
  for (int i = 0; i < kLanes; i += 4) {
    float in[4], out[4];
    std::memcpy(in, reinterpret_cast<const float*>(&v) + i, sizeof in);
#if defined(__SSE__)
    _mm_storeu_ps(out, _mm_sqrt_ps(_mm_loadu_ps(in)));
#elif defined(__ARM_NEON) && defined(__aarch64__)
    vst1q_f32(out, vsqrtq_f32(vld1q_f32(in)));
#else
    for (int k = 0; k < 4; ++k) out[k] = std::sqrt(in[k]);
#endif
    std::memcpy(reinterpret_cast<float*>(&r) + i, out, sizeof out);
  }
  return r;
}

[[gnu::always_inline]] inline F4 Abs(F4 v) {
  return reinterpret_cast<F4>(reinterpret_cast<M4>(v) & 0x7fffffff);
}

// std::max and std::min as the standard library defines them (the first argument wins ties).
[[gnu::always_inline]] inline F4 Max(F4 a, F4 b) {
  return a < b ? b : a;
}
[[gnu::always_inline]] inline F4 Min(F4 a, F4 b) {
  return b < a ? b : a;
}

// A vector of three lanes-wide components.
struct V3 {
  F4 x, y, z;
};

[[gnu::always_inline]] inline V3 Cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
[[gnu::always_inline]] inline F4 Dot(const V3& a, const V3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The wheels in one place of the bodies' wheel lists, a body in each lane.
struct WheelLanes {
  V3 rel, fwd, side;
  F4 w_fwd, w_side, w_roll, max_fwd, max_side, radius, inertia;
  F4 omega, acc_fwd, acc_side;
  M4 grounded, locked;
};

// The held velocities of the bodies, one in each lane.
struct HeldLanes {
  V3 lin, ang, row0, row1, row2, lin_factor, ang_factor, g_dt;
  F4 inv_mass;
};

constexpr size_t kMostLaneWheels = 8;

V3 Lanes(const std::array<const btVector3*, kLanes>& v) {
  V3 r;
  for (int k = 0; k < kLanes; ++k) r.x[k] = v[k]->x(), r.y[k] = v[k]->y(), r.z[k] = v[k]->z();
  return r;
}

}  // namespace

void SolveTyresAlone(TyreSolve& s) {
  std::vector<WheelRecord*>& wheels = s.b->wheels;
  for (int pass = 0; pass < kTyrePasses; ++pass) {
    float change = 0;
    for (WheelRecord* w : wheels)
      if (w->grounded) TyreImpulse(*w, s.held, s.g_dt, change);
    if (change < kSettledImpulse) break;
  }
}

namespace {

// Lanes without a body, or without a wheel in a place, stand idle on harmless values.
const WheelRecord& IdleWheel() {
  static const WheelRecord idle = [] {
    WheelRecord w;
    w.w_fwd = w.w_side = w.w_roll = w.max_fwd = w.max_side = w.inertia = 1;
    return w;
  }();
  return idle;
}

// Up to kLanes bodies in the lanes of one group: their held velocities and wheels.
struct LaneGroup {
  int n = 0;
  HeldLanes h;
  M4 moves, settled;
  std::array<WheelLanes, kMostLaneWheels> lanes;
  std::array<std::array<WheelRecord*, kLanes>, kMostLaneWheels> records;
};

void Load(LaneGroup& g, TyreSolve* s, int n, size_t most) {
  static const btVector3 kZero(0, 0, 0), kOne(1, 1, 1);
  g.n = n;
  std::array<const btVector3*, kLanes> lin, ang, r0, r1, r2, lf, af, gd;
  F4 inv_mass{};
  for (int k = 0; k < kLanes; ++k) {
    const HeldVelocity* v = k < n ? &s[k].held : nullptr;
    lin[k] = v ? &v->lin : &kZero;
    ang[k] = v ? &v->ang : &kZero;
    r0[k] = v ? &v->inv_inertia[0] : &kZero;
    r1[k] = v ? &v->inv_inertia[1] : &kZero;
    r2[k] = v ? &v->inv_inertia[2] : &kZero;
    lf[k] = v ? &v->lin_factor : &kOne;
    af[k] = v ? &v->ang_factor : &kOne;
    gd[k] = v ? &s[k].g_dt : &kZero;
    inv_mass[k] = v ? v->inv_mass : 0;
  }
  g.h = {Lanes(lin), Lanes(ang), Lanes(r0), Lanes(r1), Lanes(r2),
         Lanes(lf),  Lanes(af),  Lanes(gd), inv_mass};
  g.moves = inv_mass != 0;  // HeldVelocity::Apply leaves a body of no inverse mass be
  g.settled = M4{};
  for (int k = n; k < kLanes; ++k) g.settled[k] = -1;
  for (size_t i = 0; i < most; ++i) {
    std::array<const WheelRecord*, kLanes> w;
    std::array<const btVector3*, kLanes> rel, fwd, side;
    for (int k = 0; k < kLanes; ++k) {
      WheelRecord* real = k < n && i < s[k].b->wheels.size() ? s[k].b->wheels[i] : nullptr;
      g.records[i][k] = real;
      w[k] = real ? real : &IdleWheel();
      rel[k] = &w[k]->rel, fwd[k] = &w[k]->fwd, side[k] = &w[k]->side;
    }
    WheelLanes& l = g.lanes[i];
    l.rel = Lanes(rel);
    l.fwd = Lanes(fwd);
    l.side = Lanes(side);
    for (int k = 0; k < kLanes; ++k) {
      l.w_fwd[k] = w[k]->w_fwd;
      l.w_side[k] = w[k]->w_side;
      l.w_roll[k] = w[k]->w_roll;
      l.max_fwd[k] = w[k]->max_fwd;
      l.max_side[k] = w[k]->max_side;
      l.radius[k] = w[k]->radius;
      l.inertia[k] = w[k]->inertia;
      l.omega[k] = w[k]->omega;
      l.acc_fwd[k] = w[k]->acc_fwd;
      l.acc_side[k] = w[k]->acc_side;
      l.grounded[k] = g.records[i][k] && w[k]->grounded ? -1 : 0;
      l.locked[k] = w[k]->locked ? -1 : 0;
    }
  }
}

void Store(const LaneGroup& g, TyreSolve* s, size_t most) {
  for (size_t i = 0; i < most; ++i) {
    const WheelLanes& l = g.lanes[i];
    for (int k = 0; k < g.n; ++k) {
      WheelRecord* w = g.records[i][k];
      if (!w) continue;
      w->omega = l.omega[k];
      w->acc_fwd = l.acc_fwd[k];
      w->acc_side = l.acc_side[k];
    }
  }
  for (int k = 0; k < g.n; ++k) {
    s[k].held.lin = btVector3(g.h.lin.x[k], g.h.lin.y[k], g.h.lin.z[k]);
    s[k].held.ang = btVector3(g.h.ang.x[k], g.h.ang.y[k], g.h.ang.z[k]);
  }
}

// TyreImpulse in every lane whose body has not settled and whose wheel is grounded.
[[gnu::always_inline]] inline void LaneImpulse(WheelLanes& l, HeldLanes& h, M4 moves, M4 settled,
                                               F4& change) {
  const M4 active = l.grounded & ~settled;
  const V3 spin = Cross(h.ang, l.rel);
  const V3 vg = {h.lin.x + spin.x + h.g_dt.x, h.lin.y + spin.y + h.g_dt.y,
                 h.lin.z + spin.z + h.g_dt.z};
  const F4 v_long = Dot(vg, l.fwd), v_lat = Dot(vg, l.side);
  F4 new_f = l.acc_fwd, new_s = l.acc_side;
  // A locked wheel holds against the ground, a rolling one against its own spin.
  const F4 gap_f = l.locked ? -v_long : -(v_long - l.omega * l.radius);
  const F4 step_f = gap_f / (l.locked ? l.w_fwd : l.w_roll);
  new_f = ~l.locked | (l.w_fwd > 0) ? new_f + step_f : new_f;
  new_s = l.w_side > 0 ? new_s + -v_lat / l.w_side : new_s;
  new_f = Min(Max(new_f, -l.max_fwd), l.max_fwd);
  new_s = Min(Max(new_s, -l.max_side), l.max_side);
  const F4 qf = new_f / l.max_fwd, qs = new_s / l.max_side;
  const F4 e = qf * qf + qs * qs;
  const M4 over = (l.max_fwd > 0) & (l.max_side > 0) & (e > 1);
  const F4 k = 1 / Sqrt(e);
  new_f = over ? new_f * k : new_f;
  new_s = over ? new_s * k : new_s;
  const F4 df = new_f - l.acc_fwd, ds = new_s - l.acc_side;
  l.acc_fwd = active ? new_f : l.acc_fwd;
  l.acc_side = active ? new_s : l.acc_side;
  const V3 impulse = {l.fwd.x * df + l.side.x * ds, l.fwd.y * df + l.side.y * ds,
                      l.fwd.z * df + l.side.z * ds};
  const V3 along = {impulse.x * h.lin_factor.x, impulse.y * h.lin_factor.y,
                    impulse.z * h.lin_factor.z};
  const M4 apply = active & moves;
  h.lin.x = apply ? h.lin.x + along.x * h.inv_mass : h.lin.x;
  h.lin.y = apply ? h.lin.y + along.y * h.inv_mass : h.lin.y;
  h.lin.z = apply ? h.lin.z + along.z * h.inv_mass : h.lin.z;
  const V3 torque = Cross(l.rel, along);
  h.ang.x = apply ? h.ang.x + Dot(h.row0, torque) * h.ang_factor.x : h.ang.x;
  h.ang.y = apply ? h.ang.y + Dot(h.row1, torque) * h.ang_factor.y : h.ang.y;
  h.ang.z = apply ? h.ang.z + Dot(h.row2, torque) * h.ang_factor.z : h.ang.z;
  l.omega = active & ~l.locked ? l.omega - df * l.radius / l.inertia : l.omega;
  F4 c = Max(change, Abs(df));
  c = Max(c, Abs(ds));
  change = active ? c : change;
}

bool AllSet(M4 m) {
  for (int k = 0; k < kLanes; ++k)
    if (!m[k]) return false;
  return true;
}

}  // namespace

void SolveTyresSideBySide(TyreSolve* s, int n) {
  size_t most = 0;
  for (int k = 0; k < n; ++k) most = std::max(most, s[k].b->wheels.size());
  if (n == 1 || most > kMostLaneWheels) {
    for (int k = 0; k < n; ++k) SolveTyresAlone(s[k]);
    return;
  }
  // Several groups, so that the processor works on one while the others' wheels settle.
  constexpr int kGroups = kSideBySide / kLanes;
  std::array<LaneGroup, kGroups> groups;
  const int used = (n + kLanes - 1) / kLanes;
  for (int g = 0; g < used; ++g)
    Load(groups[g], s + kLanes * g, std::min(n - kLanes * g, kLanes), most);
  for (int pass = 0; pass < kTyrePasses; ++pass) {
    F4 change[kGroups] = {};
    for (size_t i = 0; i < most; ++i)
      for (int g = 0; g < used; ++g)
        LaneImpulse(groups[g].lanes[i], groups[g].h, groups[g].moves, groups[g].settled, change[g]);
    bool all = true;
    for (int g = 0; g < used; ++g) {
      groups[g].settled |= change[g] < kSettledImpulse;
      all = all && AllSet(groups[g].settled);
    }
    if (all) break;
  }
  for (int g = 0; g < used; ++g) Store(groups[g], s + kLanes * g, most);
}

}  // namespace engine::physics
