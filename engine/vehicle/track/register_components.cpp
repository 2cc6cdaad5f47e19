/*
 * Registers the track assets, then the component types used with a circuit, including some from
 * the render and physics layers.
 */
#include "engine/vehicle/track/register_components.h"

#include "engine/core/registry.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/components.h"
#include "engine/vehicle/track/circuit_track.h"
#include "engine/vehicle/track/grid_placement.h"
#include "engine/vehicle/track/start_lights.h"
#include "engine/vehicle/waypoint_circuit.h"

namespace engine::vehicle::track {

void RegisterComponents() {
  RegisterTrackAssets();
  Registry& r = Registry::Global();
  r.Add<render::MeshRenderer>();
  r.Add<render::RenderSettings>();
  r.Add<physics::MeshCollider>();
  // The vehicle layer's own RegisterComponents adds this type too, so it is added twice when both
  // run.
  r.Add<WaypointCircuit>();
  r.Add<CircuitTrack>();
  r.Add<GridPlacement>();
  r.Add<StartLights>();
}

}  // namespace engine::vehicle::track
