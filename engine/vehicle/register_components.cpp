/*
 * Adds the vehicle component types to the global registry, one call per type.
 */
#include "engine/vehicle/register_components.h"

#include "engine/core/registry.h"
#include "engine/vehicle/brake_light.h"
#include "engine/vehicle/engine_sound.h"
#include "engine/vehicle/follow_camera.h"
#include "engine/vehicle/impact_sound.h"
#include "engine/vehicle/steering_follower.h"
#include "engine/vehicle/waypoint_circuit.h"
#include "engine/vehicle/wheel_effects.h"

namespace engine::vehicle {

void RegisterComponents() {
  Registry& r = Registry::Global();
  r.Add<WaypointCircuit>();
  r.Add<WheelEffects>();
  // WheelEffects looks this type up in the registry before marking a trail as its own;
  // unregistered, the trail would get no mark.
  r.Add<SkidMark>();
  r.Add<EngineSound>();
  r.Add<ImpactSound>();
  r.Add<BrakeLight>();
  r.Add<SteeringFollower>();
  r.Add<FollowCamera>();
}

}  // namespace engine::vehicle
