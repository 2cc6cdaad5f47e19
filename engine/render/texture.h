// Texture: RGBA pixels held on the CPU and shared as an asset ("texture:checker"). Textures
// are generated in code so the repository carries no image files; the renderer uploads a
// texture on first use and again when `version` goes up. They repeat and are mip-mapped.
//   checker, grid, stripes, asphalt, grass, noise, soft_circle, white
// Main thread only (built at scene load).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

struct Texture {
  static constexpr const char* kAssetKind = "texture";
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // RGBA, row 0 at v = 0
  uint64_t version = 1;
};

// A generated texture by name; nullptr plus `error` when unknown.
std::shared_ptr<Texture> MakeNamedTexture(std::string_view name, std::string& error);
// The next level of a mip chain: `pixels` (RGBA, `width` x `height`) halved into `out`,
// max(1, width / 2) x max(1, height / 2), each texel the rounded mean of the 2x2 block it
// covers (a side of one texel is read twice, an odd side's last row or column dropped).
void HalveRgba(const uint8_t* pixels, int width, int height, std::vector<uint8_t>& out);
// Registers the "texture" asset kind (idempotent).
void RegisterTextureAssets();

}  // namespace engine::render
