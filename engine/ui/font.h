// Fonts: TrueType faces (stb_truetype) with glyphs baked per pixel size into the UI atlas,
// so text is crisp at every size and scale.
//
// A Font holds one TTF file; Face(atlas, pixel_size) gives its metrics and glyphs at that
// size in that atlas (each engine has its own), baking each glyph on first use. The app
// loads the default fonts once at start-up: DejaVu Sans and DejaVu Sans Bold, from
// $TRUCKRACE_FONT_DIR or the system font folders.
// Main thread only, but for LoadDefaultFonts, which may run on another thread while nothing
// else uses the fonts (the app reads them while its window opens).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/atlas.h"

namespace engine::ui {

struct Glyph {
  float advance = 0;  // pixels to the next pen position
  // Bitmap box relative to the pen on the baseline, pixels, y down; w == 0 for blanks.
  int x0 = 0, y0 = 0, w = 0, h = 0;
  AtlasRect atlas;    // where the bitmap lives in its face's UiAtlas
  bool baked = false;
};

class Font;

// One font at one pixel size (the height from the highest ascender to the lowest
// descender), baked into one atlas. Owned by that atlas; references stay valid while the
// atlas and the Font live.
class FontFace {
 public:
  int pixel_size() const { return pixel_size_; }
  float ascent() const { return ascent_; }    // pixels above the baseline (positive)
  float descent() const { return descent_; }  // pixels below the baseline (negative)
  float line_gap() const { return line_gap_; }
  // Baseline to baseline.
  float line_height() const { return ascent_ - descent_ + line_gap_; }
  // The glyph for a code point (bakes it on first use; unknown ones give the font's box).
  const Glyph& GetGlyph(uint32_t codepoint);
  // The atlas the glyphs are baked into.
  UiAtlas& atlas() const { return *atlas_; }

 private:
  friend class Font;
  Glyph& Bake(Glyph& g, uint32_t codepoint);
  void ForgetIfAtlasCleared();

  const Font* font_ = nullptr;
  uint64_t font_id_ = 0;
  UiAtlas* atlas_ = nullptr;
  int pixel_size_ = 0;
  float scale_ = 0;
  float ascent_ = 0, descent_ = 0, line_gap_ = 0;
  uint64_t atlas_clears_ = 0;
  Glyph ascii_[128];
  std::unordered_map<uint32_t, Glyph> others_;
};

class Font {
 public:
  static constexpr int kMinPixelSize = 4;
  static constexpr int kMaxPixelSize = 400;

  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads a .ttf file; false plus `error` (one line naming the file) when it cannot.
  bool LoadFile(const std::string& path, std::string& error);
  bool loaded() const;
  const std::string& path() const { return path_; }

  // The face at a pixel size (clamped to kMinPixelSize..kMaxPixelSize) in `atlas`.
  // Requires loaded().
  FontFace& Face(UiAtlas& atlas, int pixel_size);

 private:
  friend class FontFace;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  uint64_t id_;  // unique in the process: atlases key their faces by it; a reload takes a new one
};

// The pixel size to bake a text at that is drawn `wanted` pixels high and `rest` pixels
// high at its objects' rest scale (its canvas's scale alone): `rest` whenever `wanted`
// rounds to it, else the nearest step of a ladder of ratios kBakeStep above and below
// `rest`. The text draws that face stretched to `wanted`, so a text under a scale animation
// (a pulse, a kick) bakes a few faces instead of one per pixel size it passes through.
inline constexpr float kBakeStep = 1.122462f;  // 2^(1/6): at most 6 % stretch
int BakePixelSize(float wanted, float rest);

// The default fonts; nullptr until LoadDefaultFonts succeeded. `bold` falls back to the
// regular font when no bold file was found.
Font* DefaultFont(bool bold = false);

// Finds and loads DejaVuSans.ttf (and DejaVuSans-Bold.ttf) from $TRUCKRACE_FONT_DIR, then
// the system font folders. False plus a one-line `error` naming where it looked when no
// regular font loads; the caller reports it and exits non-zero. Safe to call again.
bool LoadDefaultFonts(std::string& error);

// The folders LoadDefaultFonts searches, in order.
std::vector<std::string> FontSearchDirs();

}  // namespace engine::ui
