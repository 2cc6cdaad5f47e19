// Selectables: the interactive widgets, Button, Toggle and Slider.
//
// Each reacts to pointers through the PointerHandler hooks (the UI system delivers them to
// the topmost raycast target under the pointer and bubbles up to the nearest handler) and
// to keyboard / gamepad navigation when selected. A selectable reacts only while it is
// interactable: its own flag, enabled and active, and every CanvasGroup above it
// interactable. Its target graphic (its own Image unless `targetGraphic` names another
// object) is tinted by state: normal, highlighted (hovered), pressed, selected, disabled.
// Bindings fire synchronously, from inside the pointer or navigation call that caused them.
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/ui/binding.h"
#include "engine/ui/pointer_handler.h"

namespace engine::ui {

class Graphic;
class RectTransform;

enum class NavDirection { kUp, kDown, kLeft, kRight };

class Selectable : public Component, public PointerHandler {
 public:
  static constexpr std::string_view kTypeName = "Selectable";  // abstract; not registered

  bool interactable = true;
  Ref<GameObject> target_graphic;  // null: the Graphic on this object
  Color normal_color{1, 1, 1, 1};
  Color highlighted_color{0.96f, 0.96f, 0.96f, 1};
  Color pressed_color{0.78f, 0.78f, 0.78f, 1};
  Color selected_color{0.96f, 0.96f, 0.96f, 1};
  Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};

  // Own flag, enabled, active, and every CanvasGroup above interactable.
  bool IsInteractable() const;
  void set_interactable(bool value) { interactable = value; }
  void SetInteractable(bool value) { interactable = value; }

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  bool selected() const { return selected_; }

  // Submit (keyboard / gamepad) on the selected widget.
  virtual void OnSubmit() {}
  // A navigation move while selected; true when the widget used it (a slider's left/right)
  // instead of moving the selection.
  virtual bool OnNavigate(NavDirection) { return false; }

  void OnPointerEnter(const PointerEvent&) override { hovered_ = true; }
  void OnPointerExit(const PointerEvent&) override { hovered_ = false; }
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override { pressed_ = false; }

  void OnEnable() override;
  void OnDisable() override;

  // Called by the UI system once per pass, before the widget's children are laid out:
  // applies the state tint and widget-specific visuals. `groups_interactable` is the
  // CanvasGroup chain's verdict.
  virtual void UpdateVisuals(bool groups_interactable);

 protected:
  template <class T>
  static void ReflectCommon(TypeBuilder<T>& t);
  Graphic* target() const;

 private:
  friend class UiSystem;
  bool hovered_ = false;
  bool pressed_ = false;
  bool selected_ = false;
  mutable GameObject* cached_for_ = nullptr;
  mutable Graphic* cached_graphic_ = nullptr;
  mutable bool cache_valid_ = false;
};

class Button : public Selectable {
  ENGINE_COMPONENT(Button)
 public:
  std::vector<Binding> on_click;

  // Code-side listeners, called after the bindings.
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // Fires the click (bindings, then listeners) when interactable; true when it fired.
  bool Click();

  void OnPointerClick(const PointerEvent&) override { Click(); }
  void OnSubmit() override { Click(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

class Toggle : public Selectable {
  ENGINE_COMPONENT(Toggle)
 public:
  bool is_on = true;
  Ref<GameObject> graphic;  // the checkmark: shown while on
  std::vector<Binding> on_value_changed;

  // Sets the state; bindings fire (with the new bool) when it changes.
  void SetIsOn(bool on);
  void set_is_on_without_notify(bool on) { is_on = on; }
  void AddListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }

  void OnPointerClick(const PointerEvent&) override;
  void OnSubmit() override;
  void UpdateVisuals(bool groups_interactable) override;

 private:
  std::vector<std::function<void(bool)>> listeners_;
};

class Slider : public Selectable {
  ENGINE_COMPONENT(Slider)
 public:
  float min_value = 0;
  float max_value = 1;
  float value = 0;
  bool whole_numbers = false;
  Ref<GameObject> fill_rect;    // stretched from the left to the value
  Ref<GameObject> handle_rect;  // anchored at the value
  std::vector<Binding> on_value_changed;

  // Clamps (and rounds for whole numbers); bindings fire with the float when it changes.
  void SetValue(float v);
  void set_value_without_notify(float v);
  float normalized_value() const;
  void AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerDrag(const PointerEvent& e) override;
  bool OnNavigate(NavDirection dir) override;
  void UpdateVisuals(bool groups_interactable) override;

 private:
  float Clamped(float v) const;
  void SetFromPointer(Vec2 screen_point);
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace engine::ui
