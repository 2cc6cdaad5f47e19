// Shapes and sprites: coverage masks generated in code (rounded rectangles, discs) and the
// named sprites that Image components refer to as "sprite:NAME".
//
// Rounded panels normally draw nine-slice style from the UI atlas (see Image); the
// standalone masks here serve other layers (on-screen controls, the renderer's tests).
// Sprites are CPU images registered by name at start-up ("circle" is built in); a
// 1-channel sprite is a coverage mask tinted by the Image's colour. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/draw_list.h"

namespace engine::ui {

// A width x height 1-channel mask of a rectangle with corners of `radius` pixels and a
// one-pixel anti-aliased edge. radius is clamped to half the shorter side.
Image MakeRoundedRectMask(int width, int height, int radius);
// A size x size 1-channel disc mask; `thickness` > 0 makes a ring of that width.
Image MakeCircleMask(int size, float thickness = 0);

// A named image as an asset ("sprite:NAME").
struct Sprite {
  static constexpr const char* kAssetKind = "sprite";
  std::shared_ptr<Image> image;
};

// Adds or replaces a named sprite. Images of live sprites must not be freed while in use.
void RegisterSprite(const std::string& name, std::shared_ptr<Image> image);
// nullptr when no sprite has this name.
std::shared_ptr<Sprite> FindSprite(std::string_view name);
// Registers the "sprite" asset kind and the built-in sprites ("circle", "ring").
void RegisterSpriteAssets();

}  // namespace engine::ui
