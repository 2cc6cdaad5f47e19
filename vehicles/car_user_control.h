// The player's driving input. Both components read the player's controls every physics step
// and call Move on the truck's drive model, taking accelerator and foot brake from one pedal
// axis (the virtual "Vertical") and never the handbrake while the player drives.
//
//   CarUserControlmy  steering = the on-screen wheel "SteeringWheel0" + the key axis
//                     "Horizontal"; honours the drive model's candrive flag, holding the truck
//                     on the full handbrake while it is false (start lights, after the finish)
//   CarUserControl    steering from the virtual "Horizontal"; passes the inputs on always
#pragma once

#include "engine/core/registry.h"

class CarController;

class CarUserControlmy : public engine::Component {
  ENGINE_COMPONENT(CarUserControlmy)
 public:
  static constexpr const char* kWheelName = "SteeringWheel0";
  engine::Ref<CarController> m_Car;
  void Awake() override;
  void FixedUpdate() override;
};

class CarUserControl : public engine::Component {
  ENGINE_COMPONENT(CarUserControl)
 public:
  engine::Ref<CarController> m_Car;
  void Awake() override;
  void FixedUpdate() override;
};
