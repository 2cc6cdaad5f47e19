/*
 * Maps 64-bit Mersenne Twister output onto float and integer ranges, and computes gradient noise
 * from a fixed permutation table. The two halves share no state, so noise calls do not shift later
 * random draws. The order of Range calls does matter, since a draw advances the generator.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {

float Random::Range(float lo, float hi) {
  // An empty or reversed range returns before drawing, so it leaves the generator where it was.
  if (hi <= lo) return lo;
  // 24 random bits give every float step in [0, 1] including both ends.
  uint64_t bits = gen_() >> 40;
  float u = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  return lo + (hi - lo) * u;
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Widened to 64 bits because hi - lo can overflow int. For Range(-2, 3) the span is 5, the
  // remainder 0 to 4 and the result -2 to 2.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(gen_() % span));
}

namespace {

// Fixed permutation table (a shuffle of 0..255 made with a simple LCG) so the noise needs no
// state and never depends on the seed.
struct PermTable {
  uint8_t p[512];
  PermTable() {
    uint8_t base[256];
    for (int i = 0; i < 256; ++i) base[i] = static_cast<uint8_t>(i);
    uint32_t s = 0x9E3779B9u;
    for (int i = 255; i > 0; --i) {
      s = s * 1664525u + 1013904223u;
      int j = static_cast<int>((s >> 8) % static_cast<uint32_t>(i + 1));
      uint8_t t = base[i];
      base[i] = base[j];
      base[j] = t;
    }
    // Stored twice so lookups need no wrap: the largest index, p[xi] + yi + 1, is 255 + 255 + 1 =
    // 511.
    for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  }
};

const PermTable& Perm() {
  static const PermTable table;
  return table;
}

// Keeps 0 and 1 in place with zero slope at both, so neighbouring cells join smoothly.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

float Grad(int hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float PerlinNoise(float x, float y) {
  const uint8_t* p = Perm().p;
  float fx = std::floor(x), fy = std::floor(y);
  // The mask repeats the pattern every 256 units and handles negatives: -0.5 floors to -1, which
  // becomes cell 255.
  int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255;
  float xf = x - fx, yf = y - fy;
  float u = Fade(xf), v = Fade(yf);
  int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
  int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
  float x1 = Grad(aa, xf, yf) + u * (Grad(ba, xf - 1, yf) - Grad(aa, xf, yf));
  float x2 = Grad(ab, xf, yf - 1) + u * (Grad(bb, xf - 1, yf - 1) - Grad(ab, xf, yf - 1));
  float n = x1 + v * (x2 - x1);  // about -1..1
  float r = 0.5f + 0.5f * n;
  return r < 0 ? 0 : (r > 1 ? 1 : r);
}

}  // namespace engine
