#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/ui/canvas_state.h"
#include "engine/ui/layout.h"

namespace engine::ui {
namespace {
std::vector<Canvas*>& EnabledList() {
  static std::vector<Canvas*> list;
  return list;
}
}  // namespace

Canvas::Canvas() : state_(std::make_unique<CanvasState>()) {}
Canvas::~Canvas() { std::erase(EnabledList(), this); }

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
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (t->game_object()->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnEnable() {
  EnabledList().push_back(this);
  BumpStructureVersion();
}

void Canvas::OnDisable() {
  std::erase(EnabledList(), this);
  BumpStructureVersion();
}

const std::vector<Canvas*>& Canvas::Enabled() { return EnabledList(); }

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
  t.Field("alpha", &CanvasGroup::alpha);
  t.Field("interactable", &CanvasGroup::interactable);
  t.Field("blocksRaycasts", &CanvasGroup::blocks_raycasts);
  t.Field("ignoreParentGroups", &CanvasGroup::ignore_parent_groups);
}

void CanvasGroup::OnEnable() { BumpStructureVersion(); }
void CanvasGroup::OnDisable() { BumpStructureVersion(); }

}  // namespace engine::ui
