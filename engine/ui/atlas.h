// UI atlas: an engine's one 1-channel coverage image that holds baked glyphs, the solid
// white block and the rounded-corner masks, so a whole canvas of panels and text draws with
// a single texture. It also keeps the font faces baked into it (font.h).
//
// Entries are packed bottom-left on a skyline and never move. When the image is full it grows
// in height (existing pixel positions stay, normalised uvs change); at the largest size it is
// cleared and every entry is baked again on demand. Both bump generation(), and any cached geometry
// built with an older generation must be rebuilt. The pixels live on the GPU only: the image
// is `gpu_only` and each baked entry goes to the renderer as a patch (draw_list.h); a renderer
// that lost them (a new one) has the atlas cleared by the next Of() and baked again. The atlas of
// an engine whose screen is not drawn (headless) packs its entries the same way but makes no
// pixels. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/ui/draw_list.h"

namespace engine {
class Engine;
}

namespace engine::ui {

class Font;
class FontFace;

struct AtlasRect {
  int x = 0, y = 0, w = 0, h = 0;  // pixels
};

class UiAtlas {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kInitialHeight = 256;
  static constexpr int kMaxHeight = 4096;

  // The atlas of `engine` (made on first use, kept until the engine goes; cleared first when
  // the renderer lost its pixels).
  static UiAtlas& Of(Engine& engine);
  // An empty atlas of its own (Of gives an engine's; tests may own one).
  UiAtlas();
  ~UiAtlas();
  UiAtlas(const UiAtlas&) = delete;
  UiAtlas& operator=(const UiAtlas&) = delete;

  const Image& image() const { return image_; }
  // False once DropPixels ran: entries are packed as ever, their bitmaps neither made nor sent.
  bool keeps_pixels() const { return keeps_pixels_; }
  void DropPixels();
  // Bumps whenever uvs of cached geometry may be wrong (growth or clear).
  uint64_t generation() const { return generation_; }
  // Bumps only when entries were dropped (fonts then forget their baked glyphs).
  uint64_t clear_count() const { return clear_count_; }

  // Reserves a w x h block (with a blank border around it); false only when it can never
  // fit. May grow or clear the atlas.
  bool Allocate(int w, int h, AtlasRect& out);
  // Sends a w x h coverage bitmap into a reserved block; bumps the image version.
  void Write(const AtlasRect& r, const uint8_t* pixels, int stride);

  // Uv of a pixel position.
  Vec2 Uv(float x, float y) const {
    return {x / static_cast<float>(image_.width), y / static_cast<float>(image_.height)};
  }
  // The centre of the solid block: every vertex of a plain quad samples full coverage here.
  Vec2 white_uv();
  // A quarter-disc mask of `radius` pixels (the top-left corner of a rounded rectangle:
  // full coverage toward the bottom-right), baked on first use. radius is clamped to 1..256.
  AtlasRect Corner(int radius);

  // How many font faces (a font at a pixel size) have been baked into it.
  size_t face_count() const { return faces_.size(); }

  // Drops every entry (tests; also used when the atlas overflows).
  void Clear();

 private:
  friend class Font;  // keeps its faces here (Font::Face)
  // The top of the packed entries over the columns x .. x + width - 1; the segments cover
  // the width left to right.
  struct Segment {
    int x, y, width;
  };
  bool TryPack(int w, int h, AtlasRect& out);

  Image image_;
  std::vector<Segment> skyline_;
  uint64_t generation_ = 1;
  uint64_t clear_count_ = 0;
  AtlasRect white_{};
  bool has_white_ = false;
  bool keeps_pixels_ = true;
  std::vector<AtlasRect> corners_;  // by radius; w == 0 when not baked
  // Faces baked into this atlas, by font id and pixel size; the last one asked for first.
  std::map<std::pair<uint64_t, int>, std::unique_ptr<FontFace>> faces_;
  FontFace* last_face_ = nullptr;
};

}  // namespace engine::ui
