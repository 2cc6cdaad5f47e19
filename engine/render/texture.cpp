/*
 * Paints the built-in textures from formulas and halves images for mip levels. MakeNamedTexture
 * picks a painter by name, Generate runs it once for each texel, and Put turns its floats into
 * bytes. RegisterTextureAssets gives the asset store the same function, so both routes know the
 * same names.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/assets.h"
#include "engine/core/random.h"

namespace engine::render {
namespace {

using Shader = std::function<void(float u, float v, uint8_t* rgba)>;

// Samples at texel centres, so u and v stay strictly between 0 and 1: a size of 4 gives 0.125,
// 0.375, 0.625 and 0.875.
std::shared_ptr<Texture> Generate(int size, const Shader& shade) {
  auto t = std::make_shared<Texture>();
  t->width = t->height = size;
  t->pixels.resize(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      shade((x + 0.5f) / size, (y + 0.5f) / size,
            &t->pixels[(static_cast<size_t>(y) * size + x) * 4]);
  return t;
}

void Put(uint8_t* p, float r, float g, float b, float a = 1) {
  // The clamp has to come before the cast, since converting an out-of-range float to a byte is
  // undefined. Adding 0.5 rounds to nearest.
  auto c = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
  p[0] = c(r), p[1] = c(g), p[2] = c(b), p[3] = c(a);
}

// Tileable noise: blends the noise with its wrapped copies.
float TileNoise(float u, float v, float freq) {
  // At u = 0 only the sample at u * freq counts, at u = 1 only the one at (u - 1) * freq; both are
  // noise at 0, so opposite edges meet without a seam. v works the same way.
  float a = PerlinNoise(u * freq, v * freq), b = PerlinNoise((u - 1) * freq, v * freq);
  float c = PerlinNoise(u * freq, (v - 1) * freq), d = PerlinNoise((u - 1) * freq, (v - 1) * freq);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}

}  // namespace

std::shared_ptr<Texture> MakeNamedTexture(std::string_view name, std::string& error) {
  if (name == "white") return Generate(4, [](float, float, uint8_t* p) { Put(p, 1, 1, 1); });
  if (name == "checker")
    return Generate(64, [](float u, float v, uint8_t* p) {
      // Two by two squares: u 0.75 and v 0.25 give 1 + 0, which is odd, so the darker grey.
      bool on = (int(u * 2) + int(v * 2)) % 2 == 0;
      float g = on ? 1.0f : 0.55f;
      Put(p, g, g, g);
    });
  if (name == "grid")
    return Generate(128, [](float u, float v, uint8_t* p) {
      float du = std::min(u, 1 - u), dv = std::min(v, 1 - v);
      float line = std::min(du, dv) < 0.03f ? 0.6f : 1.0f;
      Put(p, line, line, line);
    });
  if (name == "stripes")
    return Generate(64, [](float, float v, uint8_t* p) {
      float g = v < 0.5f ? 1.0f : 0.6f;
      Put(p, g, g, g);
    });
  if (name == "asphalt")
    return Generate(128, [](float u, float v, uint8_t* p) {
      float n = 0.62f + 0.14f * TileNoise(u, v, 24) + 0.06f * TileNoise(u, v, 64);
      // A dashed white centre line: u runs across the road, v along it.
      bool line = std::abs(u - 0.5f) < 0.02f && v < 0.5f;
      if (line) return Put(p, 1, 1, 0.96f);
      Put(p, n, n, n);
    });
  if (name == "grass")
    return Generate(128, [](float u, float v, uint8_t* p) {
      float n = 0.8f + 0.2f * TileNoise(u, v, 16) + 0.1f * TileNoise(u, v, 48);
      Put(p, n, n, n);
    });
  if (name == "noise")
    return Generate(128, [](float u, float v, uint8_t* p) {
      float n = TileNoise(u, v, 8);
      Put(p, n, n, n);
    });
  if (name == "soft_circle")
    return Generate(64, [](float u, float v, uint8_t* p) {
      float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
      // Opacity falls from the centre to 0 at the middle of each side, and the clamp keeps the
      // corners, where d passes 1, clear. The smoothstep curve below eases both ends.
      float a = std::clamp(1 - d, 0.0f, 1.0f);
      Put(p, 1, 1, 1, a * a * (3 - 2 * a));
    });
  error = "unknown texture \"" + std::string(name) +
          "\" (known: white, checker, grid, stripes, asphalt, grass, noise, soft_circle)";
  return nullptr;
}

void HalveRgba(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out) {
  const int w = std::max(1, width / 2), h = std::max(1, height / 2);
  // `pixels` must not point into `out`, as this resize can move or cut the storage before it is
  // read.
  out.resize(static_cast<size_t>(w) * h * 4);
  auto at = [&](int x, int y) { return pixels + (static_cast<size_t>(y) * width + x) * 4; };
  for (int y = 0; y < h; ++y) {
    const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
      const uint8_t *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
      uint8_t* o = &out[(static_cast<size_t>(y) * w + x) * 4];
      // The sum is taken in int, so four bytes cannot overflow it; the 2 rounds, so 10, 10, 11, 11
      // give 11.
      for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    }
  }
}

void RegisterTextureAssets() {
  if (Assets::Global().HasKind(Texture::kAssetKind)) return;
  Assets::Global().AddKind(Texture::kAssetKind,
                           [](std::string_view name, std::string& error) -> std::shared_ptr<void> {
                             return MakeNamedTexture(name, error);
                           });
}

}  // namespace engine::render
