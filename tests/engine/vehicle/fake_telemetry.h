// A drive model stand-in for companion tests: telemetry values the test writes directly.
#pragma once

#include "engine/core/registry.h"
#include "engine/vehicle/drive_telemetry.h"

namespace engine::vehicle::testing {

class FakeTelemetry : public Component, public DriveTelemetry {
  ENGINE_COMPONENT(FakeTelemetry)
 public:
  float revs = 0, accel = 0, brake = 0, steer = 0, speed = 0;
  float telemetry_revs() const override { return revs; }
  float telemetry_accel() const override { return accel; }
  float telemetry_brake() const override { return brake; }
  float telemetry_steer_angle() const override { return steer; }
  float telemetry_speed() const override { return speed; }
};

inline void FakeTelemetry::Reflect(TypeBuilder<FakeTelemetry>&) {}

}  // namespace engine::vehicle::testing
