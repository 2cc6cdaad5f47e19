// Canvas and CanvasGroup: the roots and opacity groups of on-screen widgets.
//
// A Canvas is a screen overlay: its child objects with RectTransforms are laid out over the
// whole screen, drawn after the 3D scene in ascending sortOrder, and raycast in the
// opposite order. With ScaleWithScreenSize, one layout unit is one pixel at the reference
// resolution, and the scale follows the screen's width (matchWidthOrHeight 0), height (1)
// or a logarithmic blend between them. A Canvas below another canvas is laid out as an
// ordinary part of its parent.
//
// A CanvasGroup multiplies the opacity of its object and everything below it; it can make
// them non-interactable, and at opacity 0 (or with blocksRaycasts off) they take no clicks.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine::ui {

enum class CanvasScaleMode { kConstantPixelSize, kScaleWithScreenSize };

struct CanvasState;  // the canvas's flattened widgets and draw list (ui_system.cpp)

class Canvas : public Component {
  ENGINE_COMPONENT(Canvas)
 public:
  Canvas();
  ~Canvas() override;

  CanvasScaleMode scale_mode = CanvasScaleMode::kScaleWithScreenSize;
  Vec2 reference_resolution{1280, 720};
  float match_width_or_height = 0.5f;
  float scale_factor = 1.0f;  // for ConstantPixelSize
  int sort_order = 0;

  // The screen pixels per layout unit at the current screen size.
  float current_scale() const;
  // True when no ancestor has a Canvas: this one is laid out and drawn on its own.
  bool is_root() const;

  void OnEnable() override;
  void OnDisable() override;

  // The enabled canvases of `engine`, in enabling order.
  static const std::vector<Canvas*>& Enabled(const Engine& engine);
  CanvasState& state() { return *state_; }

 private:
  std::unique_ptr<CanvasState> state_;
  std::vector<Canvas*>* enabled_in_ = nullptr;  // the engine's list while enabled
};

class CanvasGroup : public Component {
  ENGINE_COMPONENT(CanvasGroup)
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocks_raycasts = true;
  bool ignore_parent_groups = false;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine::ui

template <>
struct engine::EnumTraits<engine::ui::CanvasScaleMode> {
  static constexpr std::array<std::string_view, 2> kNames{"ConstantPixelSize",
                                                          "ScaleWithScreenSize"};
};
