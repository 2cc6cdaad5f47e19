// Registers the vehicle layer's component types (WaypointCircuit, WheelEffects, SkidMark,
// EngineSound, BrakeLight, SteeringFollower, FollowCamera) with the global registry. Call
// once at start-up, before any scene loads, after the render, audio and physics layers have
// registered theirs (the companions add their smoke, trails and sounds by type). Idempotent.
#pragma once

namespace engine::vehicle {

void RegisterComponents();

}  // namespace engine::vehicle
