// Text layout: places the glyphs of a UTF-8 string in a box, with word wrapping, explicit
// line breaks and nine-way alignment, and measures text without placing it.
//
// Everything is in screen pixels (origin top-left, y down) at one FontFace. Glyph
// positions are snapped to whole pixels so baked glyphs map texel to pixel and stay crisp.
// Text that does not fit overflows the box (wrapping only breaks lines). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/ui/font.h"

namespace engine::ui {

// Where text sits in its box; scene files write the member names.
enum class TextAnchor {
  kUpperLeft, kUpperCenter, kUpperRight,
  kMiddleLeft, kMiddleCenter, kMiddleRight,
  kLowerLeft, kLowerCenter, kLowerRight,
};

struct PlacedGlyph {
  Vec2 min, max;        // pixels
  Vec2 uv_min, uv_max;  // in UiAtlas
};

struct TextLine {
  uint32_t first_glyph = 0;  // into TextLayout::glyphs
  uint32_t glyph_count = 0;
  float width = 0;           // pixels, trailing blanks excluded
  float baseline = 0;        // y in pixels
  float left = 0;            // x of the line's start
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  // visible glyphs only (no blanks)
  std::vector<TextLine> lines;
  Vec2 size{0, 0};  // widest line x height of the block of lines
  void Clear() {
    glyphs.clear();
    lines.clear();
    size = {0, 0};
  }
};

struct TextStyle {
  TextAnchor alignment = TextAnchor::kUpperLeft;
  bool wrap = true;
  float line_spacing = 1.0f;  // times the face's line height
};

// Lays `text` out in `box` (x, y, w, h pixels); reuses `out`'s storage.
void LayoutText(std::string_view text, FontFace& face, const TextStyle& style, const Vec4& box,
                TextLayout& out);

// Size of the block `text` takes, wrapped at `max_width` pixels (<= 0: no wrapping).
Vec2 MeasureText(std::string_view text, FontFace& face, float max_width,
                 float line_spacing = 1.0f);

// Decodes one UTF-8 code point at `i`, advancing it; malformed bytes give U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace engine::ui

template <>
struct engine::EnumTraits<engine::ui::TextAnchor> {
  static constexpr std::array<std::string_view, 9> kNames{
      "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
      "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
};
