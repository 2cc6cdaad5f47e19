#include "tracks/register_components.h"

#include "engine/core/registry.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/components.h"
#include "engine/vehicle/waypoint_circuit.h"
#include "tracks/circuit_track.h"
#include "tracks/grid_placement.h"
#include "tracks/start_lights.h"

namespace tracks {

void RegisterComponents() {
  RegisterTrackAssets();
  engine::Registry& r = engine::Registry::Global();
  r.Add<engine::render::MeshRenderer>();
  r.Add<engine::render::RenderSettings>();
  r.Add<engine::physics::MeshCollider>();
  r.Add<engine::vehicle::WaypointCircuit>();
  r.Add<CircuitTrack>();
  r.Add<GridPlacement>();
  r.Add<StartLights>();
}

}  // namespace tracks
