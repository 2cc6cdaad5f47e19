/*
 * Turns the recent medians into a draw list of text on a dark panel and keeps that list between
 * calls. Build hands back the kept list while it is fresh; otherwise it refills it, panel first
 * and glyphs after, so that the text lies on top. The reference returned is to the member, whose
 * content a later Build may replace.
 */
#include "engine/render/stats_overlay.h"

#include <algorithm>
#include <string>

#include "engine/render/frame_stats_record.h"
#include "engine/ui/atlas.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace engine::render {
namespace {

constexpr int kRefreshFrames = 15;  // a new text four times a second at 60 fps

void AddQuad(ui::DrawList& list, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c) {
  // Indices count from the vertices already in the list, so quads can be appended in any number.
  const uint32_t base = static_cast<uint32_t>(list.vertices.size());
  list.vertices.push_back({p0, uv0, c});
  list.vertices.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, c});
  list.vertices.push_back({p1, uv1, c});
  list.vertices.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, c});
  list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

const ui::DrawList& StatsOverlay::Build(Engine& engine, const FrameStatsRecord& record,
                                        int height) {
  ui::UiAtlas& atlas = ui::UiAtlas::Of(engine);
  // Text made at frame 30 stands through frame 44 and is rebuilt at 45, or sooner if the atlas or
  // the height changes; a negative built_frames_ forces a rebuild.
  const bool fresh = built_frames_ >= 0 && record.frames() - built_frames_ < kRefreshFrames &&
                     built_generation_ == atlas.generation() && built_height_ == height;
  if (fresh) return list_;
  list_.Clear();
  ui::Font* font = ui::DefaultFont();
  if (!font || record.frames() == 0) return list_;
  // Read before the face and layout are used, so that atlas growth they cause shows up in the
  // comparison below.
  const uint64_t generation = atlas.generation();
  built_frames_ = record.frames();
  built_height_ = height;

  std::string text;
  for (const std::string& line : FrameStatsRecord::Describe(record.RecentMedian()))
    text += line + "\n";
  ui::FontFace& face = font->Face(atlas, std::max(11, height / 52));
  const float margin = face.line_height() * 0.5f;
  ui::TextLayout layout;
  ui::LayoutText(text, face, {ui::TextAnchor::kUpperLeft, false, 1.0f},
                 Vec4(margin * 2, margin * 2, 4096, 4096), layout);
  // Texturing the panel with the atlas's white texel lets it share one command with the glyphs.
  const Vec2 white = atlas.white_uv();
  AddQuad(list_, {margin, margin}, Vec2(margin * 3) + layout.size, white, white,
          Color(0, 0, 0, 0.6f));
  for (const ui::PlacedGlyph& g : layout.glyphs)
    AddQuad(list_, g.min, g.max, g.uv_min, g.uv_max, Color(1, 1, 0.85f, 1));
  // Baking the glyphs may have grown the atlas and moved the uvs: then build again next frame,
  // with every glyph in place.
  built_generation_ = atlas.generation();
  if (built_generation_ != generation) built_frames_ = -1;
  list_.commands.push_back(
      {&atlas.image(), 0, static_cast<uint32_t>(list_.indices.size()), Vec4(0)});
  return list_;
}

}  // namespace engine::render
