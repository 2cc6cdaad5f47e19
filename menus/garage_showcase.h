// GarageShowcase: the 3D stand behind the garage and the main menu. Shows the model of the
// truck being browsed ("currenttruckid") on a slowly turning turntable. It turns on real
// time, so it keeps turning behind the pause screen.
#pragma once

#include <vector>

#include "engine/core/registry.h"

class GarageShowcase : public engine::Component {
  ENGINE_COMPONENT(GarageShowcase)
 public:
  // Settings: one model per catalogue truck, in catalogue order, and what turns.
  std::vector<engine::Ref<engine::GameObject>> models;
  engine::Ref<engine::Transform> turntable;
  float degreesPerSecond = 12;
  // When set, the stand turns only while this object shows (the garage), so an idle main
  // menu is a still picture that costs nothing to show.
  engine::Ref<engine::GameObject> spinWhile;

  void Update() override;

 private:
  int shown_ = -1;
};
