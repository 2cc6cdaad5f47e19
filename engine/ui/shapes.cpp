/*
 * Draws anti-aliased shapes into one-channel images and keeps a process-wide table of named
 * sprites. For each pixel a mask function works out the signed distance from the pixel's centre to
 * the shape's edge, negative inside, and Coverage turns it into a byte. RegisterSpriteAssets adds
 * the built-in sprites and connects the table to the asset system, whose sprite lookups go through
 * FindSprite.
 */
#include "engine/ui/shapes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/assets.h"

namespace engine::ui {
namespace {

std::map<std::string, std::shared_ptr<Sprite>, std::less<>>& Sprites() {
  static std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
  return sprites;
}

uint8_t Coverage(float signed_distance) {
  return static_cast<uint8_t>(std::lround(std::clamp(0.5f - signed_distance, 0.0f, 1.0f) * 255));
}

}  // namespace

Image MakeRoundedRectMask(int width, int height, int radius) {
  Image img;
  img.width = std::max(width, 0);
  img.height = std::max(height, 0);
  img.channels = 1;
  img.pixels.assign(static_cast<size_t>(img.width) * img.height, 0);
  img.version = 1;
  const float r = static_cast<float>(std::clamp(radius, 0, std::min(img.width, img.height) / 2));
  const float hw = img.width * 0.5f, hh = img.height * 0.5f;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Signed distance to a rounded box centred in the image.
      float px = std::fabs(x + 0.5f - hw) - (hw - r);
      float py = std::fabs(y + 0.5f - hh) - (hh - r);
      float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f));
      // Past the corner centres the hypotenuse makes the curve; elsewhere the larger axis distance
      // decides. For 8 x 8 and radius 4, pixel (0, 0) has px = py = 3.5, so d = 4.95 - 4 = 0.95
      // and the corner stays empty.
      float d = outside + std::min(std::max(px, py), 0.0f) - r;
      img.pixels[static_cast<size_t>(y) * img.width + x] = Coverage(d);
    }
  return img;
}

Image MakeCircleMask(int size, float thickness) {
  Image img;
  img.width = img.height = std::max(size, 0);
  img.channels = 1;
  img.pixels.assign(static_cast<size_t>(img.width) * img.height, 0);
  img.version = 1;
  const float c = img.width * 0.5f;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float dist = std::hypot(x + 0.5f - c, y + 0.5f - c);
      float d = dist - c;
      // Both distances must be negative inside the band: at size 256 and thickness 24, dist 116
      // gives max(-12, -12), fully covered, and dist 100 gives 4, empty.
      if (thickness > 0) d = std::max(d, (c - thickness) - dist);
      img.pixels[static_cast<size_t>(y) * img.width + x] = Coverage(d);
    }
  return img;
}

void RegisterSprite(const std::string& name, std::shared_ptr<Image> image) {
  auto sprite = std::make_shared<Sprite>();
  sprite->image = std::move(image);
  Sprites()[name] = std::move(sprite);
}

std::shared_ptr<Sprite> FindSprite(std::string_view name) {
  auto it = Sprites().find(name);
  return it == Sprites().end() ? nullptr : it->second;
}

void RegisterSpriteAssets() {
  // A sprite already registered under this name is kept, and a repeated call does not draw the
  // mask again.
  if (!FindSprite("circle")) RegisterSprite("circle", std::make_shared<Image>(MakeCircleMask(256)));
  if (!FindSprite("ring"))
    RegisterSprite("ring", std::make_shared<Image>(MakeCircleMask(256, 24)));
  if (Assets::Global().HasKind(Sprite::kAssetKind)) return;
  Assets::Global().AddKind(Sprite::kAssetKind,
                           [](std::string_view name, std::string& error) -> std::shared_ptr<void> {
                             std::shared_ptr<Sprite> s = FindSprite(name);
                             if (!s) error = "a registered sprite (\"" + std::string(name) +
                                             "\" is not one)";
                             return s;
                           });
}

}  // namespace engine::ui
