// FrameRateSetting: the settings panel's pair of frame-rate toggles, "60 FPS" and "UNLIMITED".
//
// Exactly one of the two is on. Turning one on (or the other off) stores the choice under
// state::key::kFrameRate and switches the window's pacing before the next frame (see
// engine/render/frame_pacing.h); the app applies the stored choice at start-up (--uncapped
// overrides it for one run). When the panel opens, the toggles show the current pacing.
// Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/frame_pacing.h"

class FrameRateSetting : public engine::Component {
  ENGINE_COMPONENT(FrameRateSetting)
 public:
  engine::Ref<engine::GameObject> sixty_toggle;
  engine::Ref<engine::GameObject> unlimited_toggle;

  // Bound to the toggles' value changes.
  void Sixtychosen();
  void Unlimitedchosen();

  void OnEnable() override;

 private:
  void Apply(engine::render::FramePacing pacing);
  void ShowCurrent();
};
