// SteeringFollower: turns the cab's steering wheel with the truck's steering.
//
// Each frame (Update) the `steeringWheel` object (this object when unset) is set to its rest
// rotation (its local rotation at Start) turned about its local `axis` by
// telemetry_steer_angle() * factor degrees. The default axis, local -Z (the wheel faces the
// driver, who looks along +Z), turns the wheel clockwise for the driver when steering right.
// Telemetry comes from this object or its nearest parent that has one; without it nothing
// turns (one warning line at Start).
// Main thread only.
#pragma once

#include "engine/core/registry.h"

namespace engine::vehicle {

class DriveTelemetry;

class SteeringFollower : public Component {
  ENGINE_COMPONENT(SteeringFollower)
 public:
  Ref<Transform> steering_wheel;        // "steeringWheel"
  float factor = 4;                     // "factor": wheel degrees per degree of steer
  Vec3 axis{0, 0, -1};                  // "axis": local turning axis

  void Start() override;
  void Update() override;

 private:
  DriveTelemetry* telemetry_ = nullptr;
  Quat rest_{1, 0, 0, 0};
};

}  // namespace engine::vehicle
