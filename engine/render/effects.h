// Effects that live on the CPU and are drawn as camera-facing quads or ground strips:
//   ParticleSystem  tyre smoke, dust, explosions: continuous emission and bursts, lifetime,
//                   speed, size and colour over life, gravity. Particles live in world space
//                   in a fixed pool (maxParticles), so a frame never allocates.
//   TrailRenderer   skid marks: while emitting, a strip of points left behind the object,
//                   lying flat on the ground under it, fading over `time` seconds.
// Both simulate in Update on game time (a paused game freezes them); each has its own seeded
// random source, so visual effects never change game randomness. Where nothing is drawn
// (Screen::drawn false, headless) both rest from Awake on: only the renderer reads them, so
// they emit nothing and their frames cost nothing.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/live_list.h"
#include "engine/render/texture.h"

namespace engine::render {

struct Particle {
  Vec3 position{0};
  Vec3 velocity{0};
  float age = 0;
  float lifetime = 1;
  float spin = 0;
};

class ParticleSystem : public Component, public LiveList<ParticleSystem> {
  ENGINE_COMPONENT(ParticleSystem)
 public:
  bool play_on_awake = true;
  bool looping = true;  // keep emitting; otherwise stop after `duration` seconds
  float duration = 1;
  float emission_rate = 10;      // particles per second while playing
  int burst = 0;                 // particles emitted at once on every Play()
  float lifetime = 2;            // seconds
  float lifetime_spread = 0.3f;  // fraction of the lifetime varied at random
  float speed = 1;               // metres per second at emission
  float speed_spread = 0.3f;
  Vec3 direction{0, 1, 0};  // emission direction in the object's space
  float spread_angle = 25;  // degrees round the direction
  float radius = 0.1f;      // emission sphere round the object
  float start_size = 0.5f;  // metres
  float end_size = 1.5f;
  Color start_color{1, 1, 1, 0.8f};
  Color end_color{1, 1, 1, 0};
  float gravity = 0;  // multiples of 9.81 m/s^2 downward; negative rises
  float drag = 0.5f;  // fraction of speed lost per second
  int max_particles = 256;
  bool additive = false;      // fire and sparks add light; smoke blends
  AssetRef<Texture> texture;  // default: a soft disc

  void Play();
  void Stop();   // stops emitting; live particles fade out
  void Clear();  // removes every particle
  void Emit(int count);  // nothing where nothing is drawn
  bool is_playing() const { return playing_; }
  int particle_count() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Size and colour of a particle at its age.
  float SizeOf(const Particle& p) const;
  Color ColorOf(const Particle& p) const;

  void Awake() override;
  void Update() override;
  void OnEnable() override { Join(engine()); }
  void OnDisable() override { Leave(); }

 private:
  float Rand01();
  void Spawn();

  std::vector<Particle> particles_;
  bool playing_ = false;
  float emit_accumulator_ = 0;
  float played_for_ = 0;
  uint64_t rng_ = 0;
};

struct TrailPoint {
  Vec3 position{0};
  Vec3 side{1, 0, 0};         // unit, across the strip
  float born = 0;             // trail clock at emission
  bool break_before = false;  // first point of a new segment (emitting was off)
};

class TrailRenderer : public Component, public LiveList<TrailRenderer> {
  ENGINE_COMPONENT(TrailRenderer)
 public:
  bool emitting = true;
  float width = 0.3f;
  float time = 5;              // seconds a point lives
  float min_distance = 0.25f;  // metres between points
  int max_points = 256;        // longest trail; the oldest point goes first
  Color color{0.1f, 0.1f, 0.1f, 0.6f};
  float height = 0.02f;  // lifted above the object's position to avoid z-fighting

  void SetEmitting(bool on);
  void Clear();
  // Live points, oldest first.
  const std::vector<TrailPoint>& points() const { return points_; }
  int point_count() const { return static_cast<int>(points_.size()); }
  float clock() const { return clock_; }
  // Opacity 0..1 of a point by its age.
  float Fade(const TrailPoint& p) const;

  void Awake() override;
  void Update() override;
  void OnEnable() override { Join(engine()); }
  void OnDisable() override { Leave(); }

 private:
  std::vector<TrailPoint> points_;  // reserve(max_points) once; erased from the front
  float clock_ = 0;
  bool break_next_ = true;
};

}  // namespace engine::render
