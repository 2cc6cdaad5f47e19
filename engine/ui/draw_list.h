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

// A CPU-side image (a font atlas, a sprite, a rounded-panel mask). `version` goes up every
// time `pixels` change, so the renderer knows when to upload again.
struct Image {
  int width = 0;
  int height = 0;
  int channels = 4;  // 1 = alpha/coverage only (fonts, masks), 4 = RGBA
  std::vector<uint8_t> pixels;
  uint64_t version = 0;
};

struct UiVertex {
  Vec2 position;  // pixels
  Vec2 uv;
  Color color;    // premultiplied by nothing: plain RGBA, alpha already includes opacity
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
