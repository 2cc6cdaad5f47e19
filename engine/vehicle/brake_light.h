// BrakeLight: brake lamps that are lit exactly while the driver presses the brake.
//
// Each frame (Update) it reads the DriveTelemetry of its truck (this object or its nearest
// parent that has one) and, when the state changes, activates the `lights` object while
// telemetry_brake() > 0 and deactivates it otherwise; without `lights`, its own children are
// switched. The lamps start off. Without telemetry they stay off (one warning line at Start).
// `lights` may not be this object or one of its parents (that would switch this component
// off too): such a setting logs an error and the children are used.
// Main thread only.
#pragma once

#include "engine/core/registry.h"

namespace engine::vehicle {

class DriveTelemetry;

class BrakeLight : public Component {
  ENGINE_COMPONENT(BrakeLight)
 public:
  Ref<GameObject> lights;  // "lights"

  bool lit() const { return lit_; }

  void Start() override;
  void Update() override;

 private:
  void Switch(bool on);

  DriveTelemetry* telemetry_ = nullptr;
  bool lit_ = false;
};

}  // namespace engine::vehicle
