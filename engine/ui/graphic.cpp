/*
 * Turns a widget's settings and rectangle into textured quads and keeps them cached between
 * passes. Refresh compares the rectangle, scale, rotation, atlas generation and subclass settings
 * with those of the last build, calls the subclass's Build when one differs, then turns the
 * vertices and writes their colour. Image quads come from a sprite or from the atlas's white block
 * and corner masks; text quads come from a glyph layout, stretched when the face was baked at
 * another size. Build also leaves the texture in texture_ and, for text, the scale that
 * preferred_size later measures at.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/atlas.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---- Graphic -----------------------------------------------------------------------------

void Graphic::OnEnable() { BumpStructureVersion(engine()); }
void Graphic::OnDisable() { BumpStructureVersion(engine()); }

// Vertex order is top-left, top-right, bottom-right, bottom-left; ClipRight relies on 0 and 3
// being the left edge. Swapping components of uv0 and uv1 mirrors the picture. The white is a
// placeholder that Refresh overwrites.
void Graphic::AddQuad(std::vector<UiVertex>& out, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1) {
  const Color c{1, 1, 1, 1};
  out.push_back({p0, uv0, c});
  out.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, c});
  out.push_back({p1, uv1, c});
  out.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, c});
}

bool Graphic::Refresh(const Vec4& rect, Vec2 scale, float alpha, float canvas_scale) {
  canvas_scale_ = canvas_scale;
  const uint64_t generation = atlas().generation();
  // A widget turns about its pivot with its Transform's z rotation (dial needles, the
  // on-screen steering wheel); hit tests keep the unturned rectangle.
  // Almost every widget is unturned: skip the Euler angles for an exact identity rotation.
  const Quat q = transform()->rotation();
  float angle = 0;
  if (q.x != 0 || q.y != 0 || q.z != 0) {
    angle = math::ToEulerDegrees(q).z;
    // Brings angles just under a full turn close to zero: 359.9995 becomes -0.0005, which the next
    // line treats as unturned.
    if (angle > 180) angle -= 360;
    if (std::fabs(angle) < 1e-3f) angle = 0;
  }
  bool geometry = dirty_ || rect != built_rect_ || scale != built_scale_ ||
                  generation != built_generation_ || angle != built_angle_;
  // SettingsChanged stands on the left so that it runs even when a rebuild is already due. It
  // records the settings as it compares them; skipped by the short circuit, it would report the
  // same change again at the next pass.
  geometry = SettingsChanged() || geometry;
  if (geometry) {
    mesh_.clear();
    Build(rect, scale, mesh_);
    built_angle_ = angle;
    if (angle != 0) {
      // The pivot counts y up from the bottom while rect.y is the top edge, hence 1 - pivot.y
      // below. Without a RectTransform the mesh turns about its middle.
      Vec2 pivot{0.5f, 0.5f};
      if (auto* rt = GetComponent<RectTransform>()) pivot = rt->pivot;
      // Screen y points down, so a counter-clockwise turn on screen is a negative angle here.
      const Vec2 centre{rect.x + pivot.x * rect.z, rect.y + (1 - pivot.y) * rect.w};
      // For angle 90, c is 0 and s is -1, so a vertex 10 pixels right of the centre lands 10
      // pixels above it.
      const float a = -angle * math::kDegToRad, c = std::cos(a), s = std::sin(a);
      for (UiVertex& v : mesh_) {
        Vec2 d = v.position - centre;
        v.position = centre + Vec2(c * d.x - s * d.y, s * d.x + c * d.y);
      }
    }
    built_rect_ = rect;
    built_scale_ = scale;
    // Building may bake glyphs and grow the atlas: remember the generation the uvs are for.
    built_generation_ = atlas().generation();
    dirty_ = false;
  }
  Color c = color * tint_;
  c.a *= alpha * visibility_;
  // After a rebuild the vertices are still white from AddQuad, so they need colouring even when
  // the colour itself is unchanged.
  if (!geometry && c == built_color_) return false;
  for (UiVertex& v : mesh_) v.color = c;
  built_color_ = c;
  return true;
}

// ---- Image -------------------------------------------------------------------------------

void ImageGraphic::Reflect(TypeBuilder<ImageGraphic>& t) {
  t.Field<Color>("color", &ImageGraphic::color);
  t.Field("sprite", &ImageGraphic::sprite);
  t.Field("cornerRadius", &ImageGraphic::corner_radius);
  t.Field("fillAmount", &ImageGraphic::fill_amount);
  t.Field<bool>("raycastTarget", &ImageGraphic::raycast_target);
  t.Operation("SetFillAmount", &ImageGraphic::SetFillAmount);
}

// The fill is compared after clamping, so going from 1.5 to 2 rebuilds nothing. The sprite is
// compared by pointer: an edit inside the same Sprite goes unnoticed here and needs MarkDirty.
bool ImageGraphic::SettingsChanged() {
  const float fill = math::Clamp01(fill_amount);
  if (sprite.get() == built_sprite_ && corner_radius == built_radius_ && fill == built_fill_)
    return false;
  built_sprite_ = sprite.get();
  built_radius_ = corner_radius;
  built_fill_ = fill;
  return true;
}

namespace {

// Cuts quads (4 vertices each, appended from `first`) at x = `limit`, keeping the left.
void ClipRight(std::vector<UiVertex>& v, size_t first, float limit) {
  // Compacts in place: q reads, w writes and never passes q, so dropped quads are overwritten by
  // later ones.
  size_t w = first;
  for (size_t q = first; q + 3 < v.size(); q += 4) {
    UiVertex* k = &v[q];
    float x0 = k[0].position.x, x1 = k[1].position.x;
    if (x0 >= limit) continue;
    // With limit 50, a quad from 0 to 100 with u 0 to 1 gets t 0.5 and ends at x 50, u 0.5.
    // Mirrored quads work too, since u is interpolated from left to right whatever its direction.
    if (x1 > limit) {
      float t = (limit - x0) / (x1 - x0);
      float u = k[0].uv.x + (k[1].uv.x - k[0].uv.x) * t;
      k[1].position.x = k[2].position.x = limit;
      k[1].uv.x = k[2].uv.x = u;
    }
    if (w != q)
      for (int i = 0; i < 4; ++i) v[w + i] = k[i];
    w += 4;
  }
  v.resize(w);
}

}  // namespace

void ImageGraphic::Build(const Vec4& rect, Vec2 scale, std::vector<UiVertex>& out) {
  const float fill = math::Clamp01(fill_amount);
  if (rect.z <= 0 || rect.w <= 0 || fill <= 0) return;
  if (const Sprite* s = sprite.get(); s && s->image) {
    texture_ = s->image.get();
    AddQuad(out, {rect.x, rect.y}, {rect.x + rect.z, rect.y + rect.w}, {0, 0}, {1, 1});
  } else {
    UiAtlas& atlas = this->atlas();
    texture_ = &atlas.image();
    // Whole pixels, so corner masks map texel to pixel.
    const float x0 = std::round(rect.x), y0 = std::round(rect.y);
    const float x1 = std::round(rect.x + rect.z), y1 = std::round(rect.y + rect.w);
    // At most half the shorter side, so opposite corners cannot overlap: a 100 x 30 panel asking
    // for radius 20 gets 15, and its middle quad has no height.
    const int max_r = static_cast<int>(std::min(x1 - x0, y1 - y0) / 2);
    const int r = std::min(static_cast<int>(std::lround(corner_radius * scale.y)), max_r);
    if (r <= 0) {
      Vec2 w = atlas.white_uv();
      AddQuad(out, {x0, y0}, {x1, y1}, w, w);
    } else {
      AtlasRect c = atlas.Corner(r);
      Vec2 w = atlas.white_uv();  // after Corner: a clear there would drop the white block
      if (c.w == 0) return;
      const float rf = static_cast<float>(r);
      const Vec2 a = atlas.Uv(c.x, c.y), b = atlas.Uv(c.x + c.w, c.y + c.h);
      // One corner mask serves all four corners: the top-left uses it as stored, and the others
      // swap u, v or both ends to mirror it.
      AddQuad(out, {x0, y0}, {x0 + rf, y0 + rf}, a, b);                          // top-left
      AddQuad(out, {x0 + rf, y0}, {x1 - rf, y0 + rf}, w, w);                     // top
      AddQuad(out, {x1 - rf, y0}, {x1, y0 + rf}, {b.x, a.y}, {a.x, b.y});        // top-right
      AddQuad(out, {x0, y0 + rf}, {x1, y1 - rf}, w, w);                          // middle
      AddQuad(out, {x0, y1 - rf}, {x0 + rf, y1}, {a.x, b.y}, {b.x, a.y});        // bottom-left
      AddQuad(out, {x0 + rf, y1 - rf}, {x1 - rf, y1}, w, w);                     // bottom
      AddQuad(out, {x1 - rf, y1 - rf}, {x1, y1}, b, a);                          // bottom-right
    }
  }
  // Clipping happens before Refresh turns the mesh, so the cut follows the widget's own x axis.
  // With x 10, width 200 and fill 0.25 the limit is 60.
  if (fill < 1.0f) ClipRight(out, 0, rect.x + rect.z * fill);
}

// ---- Text --------------------------------------------------------------------------------

Text::Text() { raycast_target = false; }

void Text::Reflect(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::font_size);
  t.Field<Color>("color", &Text::color);
  t.Field("alignment", &Text::alignment);
  t.Field("wrap", &Text::wrap);
  t.Field("bold", &Text::bold);
  t.Field("lineSpacing", &Text::line_spacing);
  t.Field<bool>("raycastTarget", &Text::raycast_target);
  t.Operation("SetText", &Text::SetText);
}

bool Text::SettingsChanged() {
  if (text == built_text_ && font_size == built_size_ && alignment == built_alignment_ &&
      wrap == built_wrap_ && bold == built_bold_ && line_spacing == built_spacing_)
    return false;
  built_text_ = text;
  built_size_ = font_size;
  built_alignment_ = alignment;
  built_wrap_ = wrap;
  built_bold_ = bold;
  built_spacing_ = line_spacing;
  return true;
}

void Text::Build(const Vec4& rect, Vec2 scale, std::vector<UiVertex>& out) {
  last_rect_ = rect;
  // Stored before the early returns, so preferred_size has the current scale even after a build
  // that drew nothing.
  last_scale_ = scale;
  layout_.Clear();
  UiAtlas& atlas = this->atlas();
  texture_ = &atlas.image();
  if (text.empty()) return;
  Font* font = DefaultFont(bold);
  if (!font) {
    // Shared by all Text widgets, so the error is logged once and not at every rebuild.
    static bool reported = false;
    if (!reported) log::Error("ui: text cannot be drawn: no font is loaded");
    reported = true;
    return;
  }
  float stretch = 1;
  FontFace& face = FaceAt(*font, scale.y, stretch);
  // The negated test also stops NaN; the divisions below need a positive stretch.
  if (!(stretch > 0)) return;  // scaled to nothing
  TextStyle style{alignment, wrap, line_spacing};
  if (stretch == 1) {
    LayoutText(text, face, style, rect, layout_);
  } else {
    // Laid out at the baked size in a box shrunk alike, then stretched about its corner.
    const Vec2 at{rect.x, rect.y};
    // At stretch 1.1 a box 220 wide is laid out as 200, so lines wrap by the baked advances; a
    // glyph edge 100 pixels from the corner then moves to 110.
    LayoutText(text, face, style, {rect.x, rect.y, rect.z / stretch, rect.w / stretch}, layout_);
    for (PlacedGlyph& g : layout_.glyphs) {
      g.min = at + (g.min - at) * stretch;
      g.max = at + (g.max - at) * stretch;
    }
    for (TextLine& line : layout_.lines) {
      line.width *= stretch;
      line.baseline = at.y + (line.baseline - at.y) * stretch;
      line.left = at.x + (line.left - at.x) * stretch;
    }
    layout_.size *= stretch;
  }
  out.reserve(layout_.glyphs.size() * 4);
  for (const PlacedGlyph& g : layout_.glyphs) AddQuad(out, g.min, g.max, g.uv_min, g.uv_max);
}

// The box width goes from screen to baked pixels by dividing by stretch, and the measured size
// comes back through stretch and s: 100 baked pixels at stretch 1.1 and s 2 give 55 layout units.
Vec2 Text::preferred_size() const {
  Font* font = DefaultFont(bold);
  if (!font || text.empty()) return {0, 0};
  const float s = last_scale_.y > 0 ? last_scale_.y : 1.0f;
  float width = 0;
  if (wrap)
    if (const RectTransform* rt = GetComponent<RectTransform>()) width = rt->screen_rect().z;
  float stretch = 1;
  FontFace& face = FaceAt(*font, s, stretch);
  return MeasureText(text, face, width / stretch, line_spacing) * stretch / s;
}

FontFace& Text::FaceAt(Font& font, float scale, float& stretch) const {
  const float wanted = font_size * scale;
  FontFace& face = font.Face(UiAtlas::Of(engine()), BakePixelSize(wanted, font_size * canvas_scale_));
  const long drawn = std::lround(wanted);
  const long clamped = std::clamp<long>(drawn, Font::kMinPixelSize, Font::kMaxPixelSize);
  // Comparing rounded sizes keeps glyphs unstretched when they need no resampling: wanted 24.3
  // with a face of 24 gives 1, while wanted 29 with a face of 30 gives about 0.967. Sizes beyond
  // the font limits count as the limit, so wanted 2 with a face of 4 also gives 1.
  stretch = face.pixel_size() == clamped ? 1.0f : wanted / static_cast<float>(face.pixel_size());
  return face;
}

}  // namespace engine::ui
