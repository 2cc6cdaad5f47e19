// Graphics: the visible widgets, Image (solid, sprite or rounded panel, with a horizontal
// fill) and Text (a TTF string with alignment and wrapping).
//
// Each graphic caches its quads and rebuilds them only when its settings, its rectangle,
// the canvas scale or the UI atlas changed; a change of colour or opacity alone only
// recolours the cached vertices. Fields may be written directly at any time; the UI system
// picks the change up at its next pass. Colours are plain RGBA; the drawn colour is
// colour x the selectable tint, alpha x the opacity groups. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/shapes.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

class Graphic : public Component {
 public:
  static constexpr std::string_view kTypeName = "Graphic";  // abstract; not registered

  Color color{1, 1, 1, 1};
  bool raycast_target = true;

  // Multiplies the colour (a selectable's transition state); set during the UI pass.
  void set_tint(const Color& tint) { tint_ = tint; }
  // Extra opacity factor owned by a controlling widget (a toggle's checkmark).
  void set_visibility(float v) { visibility_ = v; }
  float visibility() const { return visibility_; }

  // Brings the cached quads up to date for `rect` (x, y, w, h screen pixels, top-left) at
  // `scale` screen pixels per layout unit and group opacity `alpha`; `canvas_scale` is the
  // scale with the objects' own scales left out (the size at rest). True when they changed.
  bool Refresh(const Vec4& rect, Vec2 scale, float alpha, float canvas_scale);
  const std::vector<UiVertex>& mesh() const { return mesh_; }  // quads: 4 vertices each
  const Image* texture() const { return texture_; }
  // Forces a rebuild at the next pass.
  void MarkDirty() { dirty_ = true; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // True when a setting that shapes the quads differs from the last build (and remembers it).
  virtual bool SettingsChanged() = 0;
  // Writes positions and uvs (colours are filled in after) and sets texture_.
  virtual void Build(const Vec4& rect, Vec2 scale, std::vector<UiVertex>& out) = 0;
  static void AddQuad(std::vector<UiVertex>& out, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1);
  // The engine's atlas (looked up once: a widget never changes engines).
  UiAtlas& atlas() {
    if (!atlas_) atlas_ = &UiAtlas::Of(engine());
    return *atlas_;
  }

  const Image* texture_ = nullptr;
  float canvas_scale_ = 1;  // of the build in progress (see Refresh)

 private:
  std::vector<UiVertex> mesh_;
  UiAtlas* atlas_ = nullptr;
  Color tint_{1, 1, 1, 1};
  float visibility_ = 1.0f;
  bool dirty_ = true;
  Vec4 built_rect_{0, 0, -1, -1};
  Vec2 built_scale_{0, 0};
  float built_angle_ = 0;  // degrees about the pivot (the Transform's z rotation)
  uint64_t built_generation_ = 0;
  Color built_color_{-1, -1, -1, -1};
};

// Class name differs from the registered "Image" because ui::Image is the CPU image type.
class ImageGraphic : public Graphic {
 public:
  static constexpr std::string_view kTypeName = "Image";
  static void Reflect(::engine::TypeBuilder<ImageGraphic>& t);
  friend class ::engine::Registry;

  AssetRef<Sprite> sprite;    // none: a solid (or rounded) panel
  float corner_radius = 0;    // layout units; > 0 draws a rounded panel
  float fill_amount = 1.0f;   // 0..1, horizontal from the left

  void SetFillAmount(float amount) { fill_amount = amount; }

 protected:
  bool SettingsChanged() override;
  void Build(const Vec4& rect, Vec2 scale, std::vector<UiVertex>& out) override;

 private:
  const Sprite* built_sprite_ = nullptr;
  float built_radius_ = -1, built_fill_ = -1;
};

class Text : public Graphic {
  ENGINE_COMPONENT(Text)
 public:
  Text();

  std::string text;
  float font_size = 24;  // layout units
  TextAnchor alignment = TextAnchor::kUpperLeft;
  bool wrap = true;
  bool bold = false;
  float line_spacing = 1.0f;

  void set_text(std::string value) { text = std::move(value); }
  void SetText(std::string value) { text = std::move(value); }
  // The laid-out lines and glyphs of the last build (screen pixels).
  const TextLayout& layout() const { return layout_; }
  // Size the text wants at the scale of its last build, in layout units (wrapped at the
  // rectangle's width when wrap is on).
  Vec2 preferred_size() const;

 protected:
  bool SettingsChanged() override;
  void Build(const Vec4& rect, Vec2 scale, std::vector<UiVertex>& out) override;

 private:
  // The face to draw at `scale` pixels per layout unit (BakePixelSize) and the factor
  // its glyphs are stretched by (1 when drawn at their baked size).
  FontFace& FaceAt(Font& font, float scale, float& stretch) const;

  std::string built_text_;
  float built_size_ = -1, built_spacing_ = -1;
  TextAnchor built_alignment_ = TextAnchor::kUpperLeft;
  bool built_wrap_ = false, built_bold_ = false;
  TextLayout layout_;
  Vec4 last_rect_{0, 0, 0, 0};
  Vec2 last_scale_{1, 1};
};

}  // namespace engine::ui
