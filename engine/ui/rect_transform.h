// RectTransform: the screen rectangle of a UI object, placed in its parent's rectangle.
//
// Conventions (as in common UI toolkits, so layouts carry over): anchors, pivot and
// anchored position are y-UP, (0, 0) is the parent's bottom-left and (1, 1) its top-right.
// The rectangle spans anchorMin..anchorMax of the parent plus sizeDelta, and its pivot
// sits at the anchors' pivot point plus anchoredPosition. Units are canvas reference
// pixels. The object's Transform local scale (x, y) scales the rectangle about its pivot
// and everything below it; position and rotation of the Transform are not used.
// screen_rect() is the result in screen pixels, origin top-left, y down.
//
// Only objects with a RectTransform take part in a canvas; an object without one is skipped
// with its subtree. Main thread only.
#pragma once

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine::ui {

class RectTransform : public Component {
  ENGINE_COMPONENT(RectTransform)
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{0, 0};
  Vec2 size_delta{100, 100};

  // The rectangle on screen now (x, y, w, h pixels, origin top-left, y down), computed
  // from the current settings of this object and its parents; its own canvas gives the
  // scale, engine().screen() the pixel size.
  Vec4 screen_rect() const;
  // True when a screen point (pixels, top-left origin) lies inside screen_rect().
  bool Contains(Vec2 screen_point) const;

  // Stretches to fill the parent (anchors 0..1, no size delta, centred).
  void Stretch();
  // Reparents and tells the canvases to rebuild their widget lists.
  void SetParent(RectTransform* parent);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace engine::ui
