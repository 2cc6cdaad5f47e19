// Levels of detail: a MeshRenderer may carry a simpler mesh (`lod_mesh`) that is drawn instead
// of its own once its mesh lies further than `lod_distance` metres from the first camera. The
// choice has a band round the threshold: a renderer turns to the simpler mesh beyond the
// threshold plus the band and back within the threshold minus the band, so one standing at
// the threshold while the camera sways does not flicker between the two. The renderer makes
// the choice once a frame (the shadow map and every camera then draw the same mesh); the
// instances that share a mesh, whichever level it is, still go into one draw.
// Pure functions; any thread.
#pragma once

namespace engine::render {

// Half the band round the threshold, as a fraction of it.
inline constexpr float kLodBand = 0.08f;

// Whether a renderer draws its simpler mesh this frame, given the distance from the camera
// to its mesh's bounds (0 inside them), its threshold (> 0) and whether it drew the simpler
// mesh last frame.
inline bool DrawsLodMesh(bool drew_lod_mesh, float distance, float lod_distance) {
  const float band = lod_distance * kLodBand;
  return drew_lod_mesh ? distance > lod_distance - band : distance > lod_distance + band;
}

}  // namespace engine::render
