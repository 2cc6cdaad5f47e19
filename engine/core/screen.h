// Screen: what the game knows about the display it draws to.
// The window (or, headless, the --size flag) fills it in; UI, input and cameras read it.
#pragma once

namespace engine {

struct Screen {
  int width = 1280;   // pixels
  int height = 720;   // pixels
  float dpi = 96.0f;
  bool mobile = false;  // a phone or tablet (--mobile on desktop)
  // False headless: nothing is ever drawn, so components build no meshes, textures or glyph
  // bitmaps, only what the game's logic and physics read.
  bool drawn = true;
  float aspect() const { return height > 0 ? static_cast<float>(width) / height : 1.0f; }
};

}  // namespace engine
