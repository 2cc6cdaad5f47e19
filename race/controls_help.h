// ControlsHelp: the first race of a profile explains the controls during its countdown.
//
// At Start, unless "controls_shown" is "true", it shows `desktop` (keys and a gamepad) or,
// on a phone or tablet, `mobile` (the wheel and the pedals), and stores "controls_shown".
// The card goes at the green light (the shared race flag `racestart`). Main thread only.
#pragma once

#include "engine/core/registry.h"

class ControlsHelp : public engine::Component {
  ENGINE_COMPONENT(ControlsHelp)
 public:
  engine::Ref<engine::GameObject> desktop;  // settings: the two cards, both hidden in the scene
  engine::Ref<engine::GameObject> mobile;
  bool showing = false;  // a card is up

  void Start() override;
  void Update() override;
};
