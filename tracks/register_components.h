// Registers the track builder's component type (CircuitTrack), the types it creates
// (MeshRenderer, MeshCollider, WaypointCircuit) and the "track" asset kind. Call once at
// start-up, before any scene loads. Idempotent.
#pragma once

namespace tracks {

void RegisterComponents();

}  // namespace tracks
