/*
 * Steps particles and trail points forward on the engine's frame time and keeps them in vectors
 * for drawing. For particles, Play and Update both go through Emit to Spawn, which enforces the
 * cap; Update ages the living before it emits, so a new particle first moves on the next frame.
 * For trails, Update expires old points, then appends one once the object has moved far enough. A
 * pending-break flag, shared by SetEmitting, Clear and Update, tells the next point to start a new
 * segment.
 */
#include "engine/render/effects.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/transform.h"

namespace engine::render {

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
  t.Field("playOnAwake", &ParticleSystem::play_on_awake);
  t.Field("looping", &ParticleSystem::looping);
  t.Field("duration", &ParticleSystem::duration);
  t.Field("emissionRate", &ParticleSystem::emission_rate);
  t.Field("burst", &ParticleSystem::burst);
  t.Field("lifetime", &ParticleSystem::lifetime);
  t.Field("lifetimeSpread", &ParticleSystem::lifetime_spread);
  t.Field("speed", &ParticleSystem::speed);
  t.Field("speedSpread", &ParticleSystem::speed_spread);
  t.Field("direction", &ParticleSystem::direction);
  t.Field("spreadAngle", &ParticleSystem::spread_angle);
  t.Field("radius", &ParticleSystem::radius);
  t.Field("startSize", &ParticleSystem::start_size);
  t.Field("endSize", &ParticleSystem::end_size);
  t.Field("startColor", &ParticleSystem::start_color);
  t.Field("endColor", &ParticleSystem::end_color);
  t.Field("gravity", &ParticleSystem::gravity);
  t.Field("drag", &ParticleSystem::drag);
  t.Field("maxParticles", &ParticleSystem::max_particles);
  t.Field("additive", &ParticleSystem::additive);
  t.Field("texture", &ParticleSystem::texture);
  t.Operation("Play", &ParticleSystem::Play);
  t.Operation("Stop", &ParticleSystem::Stop);
  t.Operation("Clear", &ParticleSystem::Clear);
  t.Operation("Emit", &ParticleSystem::Emit);
  t.Property("isPlaying", &ParticleSystem::is_playing);
  t.Property("particleCount", &ParticleSystem::particle_count);
}

float ParticleSystem::Rand01() {
  // SplitMix64: small, fast, and independent of the engine's random source.
  uint64_t z = (rng_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // The shift leaves 24 bits, which a float holds exactly, so the result is at least 0 and
  // strictly below 1.
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::Awake() {
  // Seeding from the object's path gives objects at different paths different sequences. It must
  // come before Play below, whose burst already draws random numbers.
  rng_ = std::hash<std::string>{}(game_object()->Path());
  max_particles = std::clamp(max_particles, 1, 100000);
  if (engine().screen().drawn)
    particles_.reserve(static_cast<size_t>(max_particles));
  else
    set_resting(true);
  if (play_on_awake) Play();
}

// Restarts the duration and fires the burst again even when already playing; live particles and
// the emission fraction are kept.
void ParticleSystem::Play() {
  playing_ = true;
  played_for_ = 0;
  if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop() {
  playing_ = false;
}

void ParticleSystem::Clear() {
  particles_.clear();
}

void ParticleSystem::Emit(int count) {
  if (resting(FrameHook::kUpdate)) return;  // nothing is drawn
  // A zero or negative count spawns nothing, and spawns beyond max_particles are dropped, not
  // queued.
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  if (static_cast<int>(particles_.size()) >= max_particles) return;
  const Transform& tr = *transform();
  Vec3 dir = glm::length(direction) > 1e-6f ? glm::normalize(direction) : Vec3(0, 1, 0);
  // A random direction inside the cone round `dir`.
  float cos_max = std::cos(math::Clamp(spread_angle, 0, 180) * math::kDegToRad);
  // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap. With
  // 25 degrees cos_max is about 0.906, so a draw of 0.5 gives 0.953, about 17.6 degrees off the
  // axis.
  float cos_t = 1 - Rand01() * (1 - cos_max);
  // Rounding could push the difference just below zero, and its root would be NaN.
  float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
  float phi = Rand01() * 2 * math::kPi;
  // The helper axis must not be near parallel to `dir`, or the cross product below would vanish
  // and fail to normalize.
  Vec3 a = std::abs(dir.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  Vec3 u = glm::normalize(glm::cross(a, dir)), v = glm::cross(dir, u);
  Vec3 local = dir * cos_t + (u * std::cos(phi) + v * std::sin(phi)) * sin_t;
  Vec3 offset(Rand01() * 2 - 1, Rand01() * 2 - 1, Rand01() * 2 - 1);
  Particle p;
  p.position = tr.position() + offset * radius;
  p.velocity = tr.TransformDirection(local) * (speed * (1 + (Rand01() * 2 - 1) * speed_spread));
  // With lifetime 2 and spread 0.3 this falls between 1.4 and 2.6 seconds. The floor keeps a large
  // spread from giving a zero or negative lifetime.
  p.lifetime = std::max(0.01f, lifetime * (1 + (Rand01() * 2 - 1) * lifetime_spread));
  p.spin = Rand01() * 2 * math::kPi;
  particles_.push_back(p);
}

void ParticleSystem::Update() {
  const float dt = engine().time().delta_time();
  if (dt <= 0) return;
  // Age and move; dead particles are swapped out, so the pool never reallocates.
  const float damp = std::max(0.0f, 1 - drag * dt);
  const Vec3 g(0, -9.81f * gravity, 0);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The index stays put, so the particle moved in from the back is aged in this same pass.
      // Order in the pool is therefore not stable.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity changes before position, so gravity already acts on this step's move. The damping
    // factor is 0.992 for drag 0.5 and a 0.016 s step, and its floor of 0 stops a long step from
    // reversing the motion.
    p.velocity = p.velocity * damp + g * dt;
    p.position += p.velocity * dt;
    ++i;
  }
  // Placed after the ageing loop so that particles of a stopped system still live out their time.
  if (!playing_) return;
  played_for_ += dt;
  // The fraction carries over between frames: at 10 per second and 0.016 s steps, the seventh
  // frame reaches 1.12, emits one and keeps 0.12.
  emit_accumulator_ += emission_rate * dt;
  int n = static_cast<int>(emit_accumulator_);
  emit_accumulator_ -= n;
  Emit(n);
  if (!looping && played_for_ >= duration) playing_ = false;
}

float ParticleSystem::SizeOf(const Particle& p) const {
  // Without a positive lifetime the particle counts as finished and gets its end size.
  float t = p.lifetime > 0 ? p.age / p.lifetime : 1;
  return start_size + (end_size - start_size) * math::Clamp01(t);
}

// Alpha is blended along with the colour: the defaults go from 0.8 to 0, so half way through life
// it is 0.4.
Color ParticleSystem::ColorOf(const Particle& p) const {
  float t = p.lifetime > 0 ? p.age / p.lifetime : 1;
  return glm::mix(start_color, end_color, math::Clamp01(t));
}

// ---- TrailRenderer ---------------------------------------------------------------------

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
  t.Field("emitting", &TrailRenderer::emitting);
  t.Field("width", &TrailRenderer::width);
  t.Field("time", &TrailRenderer::time);
  t.Field("minDistance", &TrailRenderer::min_distance);
  t.Field("maxPoints", &TrailRenderer::max_points);
  t.Field("color", &TrailRenderer::color);
  t.Field("height", &TrailRenderer::height);
  t.Operation("SetEmitting", &TrailRenderer::SetEmitting);
  t.Operation("Clear", &TrailRenderer::Clear);
  t.Property("pointCount", &TrailRenderer::point_count);
}

void TrailRenderer::SetEmitting(bool on) {
  // Update also marks a break while off, but it would miss an off and on again between two frames;
  // this catches that.
  if (on && !emitting) break_next_ = true;
  emitting = on;
}

void TrailRenderer::Clear() {
  points_.clear();
  break_next_ = true;
}

float TrailRenderer::Fade(const TrailPoint& p) const {
  // With time 5, a point 2 seconds old gives 0.6. A time of zero or less gives 0 and avoids the
  // division.
  return time > 0 ? math::Clamp01(1 - (clock_ - p.born) / time) : 0;
}

void TrailRenderer::Awake() {
  if (!engine().screen().drawn) set_resting(true);
}

void TrailRenderer::Update() {
  const float dt = engine().time().delta_time();
  // Runs even while not emitting, so points already laid keep ageing.
  clock_ += dt;
  const size_t cap = static_cast<size_t>(std::clamp(max_points, 2, 4096));
  if (points_.capacity() < cap) points_.reserve(cap);
  // Drop expired points from the front.
  size_t expired = 0;
  while (expired < points_.size() && clock_ - points_[expired].born >= time) ++expired;
  // Points are appended in clock order, so the expired ones always sit together at the front.
  if (expired) points_.erase(points_.begin(), points_.begin() + static_cast<long>(expired));
  if (!emitting) {
    break_next_ = true;
    return;
  }
  const Transform& tr = *transform();
  Vec3 pos = tr.position() + tr.up() * height;
  // The 1 mm floor keeps an object at rest from adding a point every frame when min_distance is 0.
  // A pending break skips the distance test.
  if (!points_.empty() && !break_next_ &&
      glm::length(pos - points_.back().position) < std::max(min_distance, 1e-3f))
    return;
  Vec3 side = tr.right();
  if (!points_.empty() && !break_next_) {
    Vec3 along = pos - points_.back().position;
    // Across the strip means at right angles to both travel and up. Movement straight along up
    // gives no such direction, so the object's right stays.
    Vec3 s = glm::cross(tr.up(), along);
    if (glm::length(s) > 1e-6f) side = glm::normalize(s);
  }
  if (points_.size() >= cap) points_.erase(points_.begin());
  points_.push_back({pos, side, clock_, break_next_});
  break_next_ = false;
}

}  // namespace engine::render
