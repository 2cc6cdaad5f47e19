// GraphicsQuality: the settings panel's pair of quality toggles, "HIGH" and "LOW".
//
// Exactly one of the two is on. Turning one on (or the other off) stores the choice under
// state::key::kGraphicsQuality and switches the renderer at once; the app applies the stored
// choice at start-up. When the panel opens, the toggles show the current quality.
// Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_quality.h"

class GraphicsQuality : public engine::Component {
  ENGINE_COMPONENT(GraphicsQuality)
 public:
  engine::Ref<engine::GameObject> high_toggle;
  engine::Ref<engine::GameObject> low_toggle;

  // Bound to the toggles' value changes.
  void Highchosen();
  void Lowchosen();

  void OnEnable() override;

 private:
  void Apply(engine::render::RenderQuality quality);
  void ShowCurrent();
};
