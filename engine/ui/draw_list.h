// UI draw list: what the screen-widget layer hands to the renderer each frame.
//
// The UI layer lays out and batches widgets into quads in screen pixels (origin top-left,
// y down); the renderer draws the lists of every canvas after the 3D cameras, in order.
// Textures are identified by the CPU images that own their pixels, so the UI layer needs
// no GL and the headless backend can ignore the list entirely.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine::ui {

// A block of pixels written into an image that keeps them on the GPU only.
struct ImagePatch {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width * height * channels, rows top first
};

// A CPU-side image (a sprite, a rounded-panel mask). `version` goes up every time `pixels`
// change, so the renderer knows when to upload again.
//
// The UI atlas keeps its pixels on the GPU only (`gpu_only`): `pixels` stays empty and
// `patches` holds the blocks written since the renderer drawing it last took them (it empties
// the list); `cleared` goes up when every pixel is zero again (the patches before it are
// gone); a growth in height keeps the rows there are. A renderer that meets such an image
// whose earlier patches another took cannot know its pixels: it sets `lost`, and the owner
// writes them all again.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 4;  // 1 = alpha/coverage only (fonts, masks), 4 = RGBA
  std::vector<uint8_t> pixels;
  uint64_t version = 0;
  bool gpu_only = false;
  uint64_t cleared = 0;
  mutable std::vector<ImagePatch> patches;  // taken by the renderer (main thread)
  mutable uint64_t patches_taken = 0;       // how often a renderer took them
  mutable bool lost = false;
};

struct UiVertex {
  Vec2 position;  // pixels
  Vec2 uv;
  Color color;  // premultiplied by nothing: plain RGBA, alpha already includes opacity
};

// A run of triangles sharing one texture (nullptr: untextured, colour only).
struct DrawCommand {
  const Image* texture = nullptr;
  uint32_t first_index = 0;
  uint32_t index_count = 0;
  // Scissor rectangle in pixels (x, y, w, h); w <= 0 means none.
  Vec4 clip{0, 0, 0, 0};
};

struct DrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DrawCommand> commands;
  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
};

}  // namespace engine::ui
