/*
 * Turns UTF-8 text into positioned glyph quads in three steps: Decode makes items from the code
 * points, BreakLines cuts the items into line ranges, and LayoutText aligns each range and emits
 * its quads. MeasureText stops after the second step, so both agree on the breaks for the same
 * width. Items and ranges live in shared static buffers that each call overwrites, so nothing may
 * hold on to them between calls.
 */
#include "engine/ui/text_layout.h"

#include <cmath>

namespace engine::ui {
namespace {

struct Item {
  const Glyph* glyph;
  uint32_t codepoint;
};

struct LineRange {
  uint32_t begin, end;  // items
  float width;
};

// Reused scratch: layout runs on the main thread only.
std::vector<Item>& Items() {
  static std::vector<Item> items;
  return items;
}
std::vector<LineRange>& Ranges() {
  static std::vector<LineRange> ranges;
  return ranges;
}

bool IsBlank(uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Splits the items into lines; widths exclude trailing blanks.
void BreakLines(const std::vector<Item>& items, float max_width, std::vector<LineRange>& out) {
  out.clear();
  if (items.empty()) return;
  const uint32_t n = static_cast<uint32_t>(items.size());
  uint32_t start = 0;
  float width = 0;
  uint32_t brk = UINT32_MAX;  // index of the last blank on this line
  // Measures items b up to but not including e. trail sums the current run of blanks and returns
  // to 0 at any other glyph, so only blanks at the end are subtracted.
  auto trimmed = [&](uint32_t b, uint32_t e) {
    float w = 0, trail = 0;
    for (uint32_t k = b; k < e; ++k) {
      w += items[k].glyph->advance;
      trail = IsBlank(items[k].codepoint) ? trail + items[k].glyph->advance : 0;
    }
    return w - trail;
  };
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t cp = items[i].codepoint;
    if (cp == '\n') {
      out.push_back({start, i, trimmed(start, i)});
      start = i + 1;
      width = 0;
      brk = UINT32_MAX;
      continue;
    }
    if (IsBlank(cp)) {
      brk = i;
    }
    width += items[i].glyph->advance;
    // Blanks never cause a break; they hang past the edge until a visible glyph overflows. i >
    // start keeps at least one glyph on each wrapped line, even in a box narrower than that glyph.
    // With advances of 10 and a width of 35, "ab cd" reaches 40 at c and breaks at the blank into
    // two lines, each 20 wide.
    if (max_width > 0 && width > max_width + 0.01f && i > start && !IsBlank(cp)) {
      if (brk != UINT32_MAX && brk >= start) {
        out.push_back({start, brk, trimmed(start, brk)});
        start = brk + 1;
      } else {
        // With no blank to break at, the word is cut just before the overflowing glyph.
        out.push_back({start, i, width - items[i].glyph->advance});
        start = i;
      }
      width = 0;
      // Glyph i is already on the new line, with any part of its word carried over, so the running
      // width restarts from those.
      for (uint32_t k = start; k <= i; ++k) width += items[k].glyph->advance;
      brk = UINT32_MAX;
    }
  }
  // Also runs when the text ends in a newline, which gives a last, empty line: "a\n" counts as
  // two.
  out.push_back({start, n, trimmed(start, n)});
}

void Decode(std::string_view text, FontFace& face, std::vector<Item>& items) {
  items.clear();
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = DecodeUtf8(text, i);
    if (cp == '\r') continue;
    // A newline takes the blank's glyph only to fill the item; BreakLines keeps it out of the line
    // ranges. With carriage returns dropped above, CRLF breaks once.
    items.push_back({&face.GetGlyph(cp == '\n' ? ' ' : cp), cp});
  }
}

float BlockHeight(const FontFace& face, size_t lines, float spacing) {
  // Without this, lines - 1 would wrap round in size_t.
  if (lines == 0) return 0;
  return (lines - 1) * face.line_height() * spacing + (face.ascent() - face.descent());
}

}  // namespace

uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byte(i);
  if (c < 0x80) return ++i, c;
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
  // Steps over one byte only, so the next call can pick up a valid character right after a bad or
  // cut-off one.
  if (extra < 0 || i + extra >= s.size()) return ++i, 0xFFFD;
  // Keeps the lead byte's payload bits: for E2 82 AC, extra is 2, the mask 0x0F leaves 2, and the
  // two shifts below build 0x82 and then 0x20AC.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return ++i, 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return cp;
}

void LayoutText(std::string_view text, FontFace& face, const TextStyle& style, const Vec4& box,
                TextLayout& out) {
  out.Clear();
  std::vector<Item>& items = Items();
  std::vector<LineRange>& ranges = Ranges();
  Decode(text, face, items);
  BreakLines(items, style.wrap ? box.z : 0, ranges);

  const int a = static_cast<int>(style.alignment);
  // Relies on the order of TextAnchor: kMiddleRight is 5, so column 2 and row 1.
  const int col = a % 3, row = a / 3;
  const float block = BlockHeight(face, ranges.size(), style.line_spacing);
  float top = box.y;
  if (row == 1) top = box.y + (box.w - block) * 0.5f;
  if (row == 2) top = box.y + box.w - block;
  const float line_step = face.line_height() * style.line_spacing;
  UiAtlas& atlas = face.atlas();

  float widest = 0;
  for (size_t l = 0; l < ranges.size(); ++l) {
    const LineRange& r = ranges[l];
    TextLine line;
    line.width = r.width;
    line.baseline = std::round(top + face.ascent() + l * line_step);
    line.left = box.x;
    if (col == 1) line.left = box.x + (box.z - r.width) * 0.5f;
    if (col == 2) line.left = box.x + box.z - r.width;
    line.left = std::round(line.left);
    line.first_glyph = static_cast<uint32_t>(out.glyphs.size());
    float pen = line.left;
    for (uint32_t k = r.begin; k < r.end; ++k) {
      const Glyph& g = *items[k].glyph;
      if (g.w > 0) {
        PlacedGlyph p;
        // Only the drawn position is rounded. pen keeps its fraction, so advances of 7.4 land at
        // 0, 7 and 15 and rounding errors do not add up.
        p.min = {std::round(pen) + g.x0, line.baseline + g.y0};
        p.max = p.min + Vec2(g.w, g.h);
        p.uv_min = atlas.Uv(g.atlas.x, g.atlas.y);
        p.uv_max = atlas.Uv(g.atlas.x + g.w, g.atlas.y + g.h);
        out.glyphs.push_back(p);
      }
      pen += g.advance;
    }
    line.glyph_count = static_cast<uint32_t>(out.glyphs.size()) - line.first_glyph;
    widest = std::max(widest, r.width);
    out.lines.push_back(line);
  }
  out.size = {widest, block};
}

Vec2 MeasureText(std::string_view text, FontFace& face, float max_width, float line_spacing) {
  std::vector<Item>& items = Items();
  std::vector<LineRange>& ranges = Ranges();
  Decode(text, face, items);
  BreakLines(items, max_width, ranges);
  float widest = 0;
  for (const LineRange& r : ranges) widest = std::max(widest, r.width);
  return {widest, BlockHeight(face, ranges.size(), line_spacing)};
}

}  // namespace engine::ui
