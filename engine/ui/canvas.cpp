/*
 * Keeps, for each engine, the list of its enabled canvases, and exposes the fields of Canvas and
 * CanvasGroup to the registry. Enabling or disabling either component bumps the engine's structure
 * version, as flattened widget lists hold raw pointers to such objects.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/ui/canvas_state.h"
#include "engine/ui/layout.h"

namespace engine::ui {
namespace {
// An engine's enabled canvases, in enabling order.
struct EnabledCanvases {
  // Not owned: a canvas takes itself out when it is disabled or destroyed.
  std::vector<Canvas*> list;
};
}  // namespace

// Defined here with the destructor because unique_ptr needs the complete CanvasState to delete it.
Canvas::Canvas() : state_(std::make_unique<CanvasState>()) {}
Canvas::~Canvas() {
  if (enabled_in_) std::erase(*enabled_in_, this);
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.Field("scaleMode", &Canvas::scale_mode);
  t.Field("referenceResolution", &Canvas::reference_resolution);
  t.Field("matchWidthOrHeight", &Canvas::match_width_or_height);
  t.Field("scaleFactor", &Canvas::scale_factor);
  t.Field("sortOrder", &Canvas::sort_order);
  t.Property("currentScale", &Canvas::current_scale);
}

float Canvas::current_scale() const { return CanvasScaleFactor(*this, engine().screen()); }

bool Canvas::is_root() const {
  // Starts at the parent, so the canvas's own component is not counted.
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (t->game_object()->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() {
  // A repeated OnEnable must not list the canvas twice. Enabling again after OnDisable puts it at
  // the end.
  if (!enabled_in_) {
    enabled_in_ = &engine().Own<EnabledCanvases>().list;
    enabled_in_->push_back(this);
  }
  BumpStructureVersion(engine());
}

void Canvas::OnDisable() {
  if (enabled_in_) std::erase(*enabled_in_, this);
  enabled_in_ = nullptr;
  BumpStructureVersion(engine());
}

const std::vector<Canvas*>& Canvas::Enabled(const Engine& engine) {
  // Lets an engine that never enabled a canvas return a reference without creating its list.
  static const std::vector<Canvas*> kNone;
  const EnabledCanvases* own = engine.FindOwn<EnabledCanvases>();
  return own ? own->list : kNone;
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha);
  t.Field("interactable", &CanvasGroup::interactable);
  t.Field("blocksRaycasts", &CanvasGroup::blocks_raycasts);
  t.Field("ignoreParentGroups", &CanvasGroup::ignore_parent_groups);
}

void CanvasGroup::OnEnable() { BumpStructureVersion(engine()); }
void CanvasGroup::OnDisable() { BumpStructureVersion(engine()); }

}  // namespace engine::ui
