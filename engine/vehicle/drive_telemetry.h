// DriveTelemetry: what a truck's drive model tells its companions (engine sound, brake
// lights, steering follower). The game's drive model implements it; companions find it among
// the components of their truck's root object, so this layer never knows the game's classes.
#pragma once

namespace engine::vehicle {

class DriveTelemetry {
 public:
  virtual ~DriveTelemetry() = default;
  virtual float telemetry_revs() const = 0;          // 0..1
  virtual float telemetry_accel() const = 0;         // 0..1, last accelerator input
  virtual float telemetry_brake() const = 0;         // 0..1, last foot-brake input
  virtual float telemetry_steer_angle() const = 0;   // degrees, + toward the right
  virtual float telemetry_speed() const = 0;         // in the truck's speed unit
};

}  // namespace engine::vehicle
