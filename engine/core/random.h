// Random: the engine's one seeded random source (--seed fixes it), and smooth noise.
// Main thread only; game code draws from Engine::random() so runs are reproducible.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  // Uniform float in [lo, hi] (hi included, as the game's ranges expect).
  float Range(float lo, float hi);
  // Uniform int in [lo, hi) (hi excluded); lo when hi <= lo.
  int Range(int lo, int hi);
  // Uniform float in [0, 1].
  float Value01() { return Range(0.0f, 1.0f); }

 private:
  std::mt19937_64 gen_;
};

// Smooth 2D gradient noise in 0..1, the same for the same inputs on every run.
float PerlinNoise(float x, float y);

}  // namespace engine
