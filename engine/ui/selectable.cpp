/*
 * Runs the state and callbacks of the interactive widgets. Pointer hooks set flags or change a
 * value; colours, checkmark and slider anchors follow later, when UpdateVisuals derives them from
 * that state during layout. Click, SetIsOn and SetValue are where bindings fire, followed by code
 * listeners, and user input fires them only while IsInteractable agrees. Code that calls SetIsOn
 * or SetValue directly skips that check.
 */
#include "engine/ui/selectable.h"

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---- Selectable --------------------------------------------------------------------------

template <class T>
void Selectable::ReflectCommon(TypeBuilder<T>& t) {
  // Members of the base need the field type spelled out: deduction sees Selectable::*.
  t.template Field<bool>("interactable", &Selectable::interactable);
  t.template Field<Ref<GameObject>>("targetGraphic", &Selectable::target_graphic);
  t.template Field<Color>("normalColor", &Selectable::normal_color);
  t.template Field<Color>("highlightedColor", &Selectable::highlighted_color);
  t.template Field<Color>("pressedColor", &Selectable::pressed_color);
  t.template Field<Color>("selectedColor", &Selectable::selected_color);
  t.template Field<Color>("disabledColor", &Selectable::disabled_color);
  t.template Operation<void, bool>("SetInteractable", &Selectable::SetInteractable);
  t.template Property<bool>("isInteractable", &Selectable::IsInteractable);
}

// Disabled components are left out of a canvas's flattened node list, so enabling one must move
// the version to get that list rebuilt.
void Selectable::OnEnable() { BumpStructureVersion(engine()); }

void Selectable::OnDisable() {
  // A disabled widget drops out of the handler list, so no exit or up event would come later to
  // clear these flags.
  hovered_ = pressed_ = false;
  BumpStructureVersion(engine());
}

void Selectable::OnPointerDown(const PointerEvent&) { pressed_ = true; }

// Walks from this object up to the root, asking each enabled CanvasGroup on the way. The first one
// that is not interactable ends the walk with false; one that ignores its parents ends it with
// true, so a switched-off group further up no longer counts.
bool Selectable::IsInteractable() const {
  if (!interactable || !is_active_and_enabled()) return false;
  for (const Transform* t = transform(); t; t = t->parent()) {
    const GameObject* o = t->game_object();
    for (const auto& c : o->components())
      if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->enabled()) {
        if (!g->interactable) return false;
        if (g->ignore_parent_groups) return true;
      }
  }
  return true;
}

Graphic* Selectable::target() const {
  // cache_valid_ tells the first call apart from a cached lookup for a null target_graphic, as
  // cached_for_ starts out null too. A lookup that found no Graphic is cached as well.
  if (!cache_valid_ || cached_for_ != target_graphic) {
    GameObject* o = target_graphic ? target_graphic.get() : game_object();
    cached_graphic_ = o->GetComponent<Graphic>();
    cached_for_ = target_graphic.get();
    cache_valid_ = true;
  }
  return cached_graphic_;
}

void Selectable::UpdateVisuals(bool groups_interactable) {
  Graphic* g = target();
  if (!g) return;
  // The order of the tests is the priority: disabled beats the rest, and pressed shows only while
  // the pointer is still over the widget. Pressed but dragged off falls back to selected or
  // normal.
  const Color* c = &normal_color;
  if (!interactable || !groups_interactable) c = &disabled_color;
  else if (pressed_ && hovered_) c = &pressed_color;
  else if (hovered_) c = &highlighted_color;
  else if (selected_) c = &selected_color;
  g->set_tint(*c);
}

// ---- Button ------------------------------------------------------------------------------

void Button::Reflect(TypeBuilder<Button>& t) {
  ReflectCommon(t);
  t.Field("onClick", &Button::on_click);
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  InvokeBindings(on_click);
  // Looping over a copy lets a listener add or clear listeners; such changes count from the next
  // click.
  auto listeners = listeners_;
  for (auto& l : listeners) l();
  return true;
}

// ---- Toggle ------------------------------------------------------------------------------

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
  ReflectCommon(t);
  t.Field("isOn", &Toggle::is_on);
  t.Field("graphic", &Toggle::graphic);
  t.Field("onValueChanged", &Toggle::on_value_changed);
  t.Operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::SetIsOn(bool on) {
  if (on == is_on) return;
  // Stored before the callbacks run, so one that sets the same state again returns at the test
  // above instead of looping.
  is_on = on;
  InvokeBindings(on_value_changed, Value(on));
  auto listeners = listeners_;
  for (auto& l : listeners) l(on);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (IsInteractable()) SetIsOn(!is_on);
}

void Toggle::OnSubmit() {
  if (IsInteractable()) SetIsOn(!is_on);
}

void Toggle::UpdateVisuals(bool groups_interactable) {
  Selectable::UpdateVisuals(groups_interactable);
  if (graphic)
    if (Graphic* g = graphic->GetComponent<Graphic>()) g->set_visibility(is_on ? 1.0f : 0.0f);
}

// ---- Slider ------------------------------------------------------------------------------

void Slider::Reflect(TypeBuilder<Slider>& t) {
  ReflectCommon(t);
  t.Field("minValue", &Slider::min_value);
  t.Field("maxValue", &Slider::max_value);
  t.Field("value", &Slider::value);
  t.Field("wholeNumbers", &Slider::whole_numbers);
  t.Field("fillRect", &Slider::fill_rect);
  t.Field("handleRect", &Slider::handle_rect);
  t.Field("onValueChanged", &Slider::on_value_changed);
  t.Operation("SetValue", &Slider::SetValue);
  t.Property("normalizedValue", &Slider::normalized_value);
}

float Slider::Clamped(float v) const {
  // Ordering the bounds lets a slider with min_value above max_value still clamp. Rounding comes
  // last: on 0 to 10 with whole numbers, 12.3 becomes 10 and 3.6 becomes 4.
  float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  v = math::Clamp(v, lo, hi);
  return whole_numbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  v = Clamped(v);
  // Compares the clamped value, so dragging on past an end does not fire again with every move.
  if (v == value) return;
  value = v;
  InvokeBindings(on_value_changed, Value(v));
  auto listeners = listeners_;
  for (auto& l : listeners) l(v);
}

void Slider::set_value_without_notify(float v) { value = Clamped(v); }

float Slider::normalized_value() const {
  return math::InverseLerp(min_value, max_value, Clamped(value));
}

void Slider::SetFromPointer(Vec2 p) {
  // The track is the fill's parent rectangle when there is a fill, else the slider itself.
  const RectTransform* track = nullptr;
  if (fill_rect && fill_rect->transform().parent())
    track = fill_rect->transform().parent()->game_object()->GetComponent<RectTransform>();
  if (!track) track = GetComponent<RectTransform>();
  if (!track) return;
  Vec4 r = track->screen_rect();
  // r holds x, y, width and height. On a track at x 100 and 200 wide, a pointer at 150 gives t =
  // 0.25, which is 2 on a 0 to 8 range. A track without width gives min_value.
  float t = r.z > 0 ? math::Clamp01((p.x - r.x) / r.z) : 0;
  SetValue(min_value + (max_value - min_value) * t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnPointerDrag(const PointerEvent& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

bool Slider::OnNavigate(NavDirection dir) {
  if (dir != NavDirection::kLeft && dir != NavDirection::kRight) return false;
  // Left and right count as used even when the slider cannot react, so the selection does not jump
  // away from it.
  if (!IsInteractable()) return true;
  // Whole numbers need a full step: on 0 to 4 a tenth is 0.4, which would round back to the old
  // value each time.
  float step = whole_numbers ? 1.0f : (max_value - min_value) * 0.1f;
  SetValue(value + (dir == NavDirection::kRight ? step : -step));
  return true;
}

void Slider::UpdateVisuals(bool groups_interactable) {
  Selectable::UpdateVisuals(groups_interactable);
  // Clamps again, so a value field written directly and out of range still draws within the track.
  const float n = normalized_value();
  if (fill_rect)
    if (auto* r = fill_rect->GetComponent<RectTransform>()) {
      r->anchor_min.x = 0;
      r->anchor_max.x = n;
    }
  if (handle_rect)
    if (auto* r = handle_rect->GetComponent<RectTransform>()) r->anchor_min.x = r->anchor_max.x = n;
}

}  // namespace engine::ui
