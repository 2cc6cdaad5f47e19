// Track builder: turns TrackData into the geometry of a circuit (road with markings and
// kerbs, barriers, terrain that meets the road, scattered scenery, the start line and
// gantry, waypoint positions) and the triangles of its colliders. Pure and deterministic for
// a seed: no engine objects are touched, so tests and benchmarks run it directly;
// CircuitTrack turns the result into child objects. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh.h"
#include "engine/render/primitives.h"
#include "tracks/centerline.h"
#include "tracks/track_data.h"

namespace tracks {

// A mesh to draw, in the track object's space, with the name its child object gets.
struct TrackPiece {
  std::string name;
  std::shared_ptr<engine::render::Mesh> mesh = nullptr;
  bool cast_shadows = true;
  // A simpler mesh drawn instead beyond lod_distance metres from the camera (scenery).
  std::shared_ptr<engine::render::Mesh> lod_mesh = nullptr;
  float lod_distance = 0;
};

// One placed scenery item (for tests and tools; the meshes are already merged).
struct SceneryItem {
  std::string kind;
  engine::Vec3 position{0};  // base, on the ground
  float radius = 1;          // footprint radius, metres
};

struct TrackBuildOptions {
  uint32_t seed = 1;
  float waypoint_spacing = 40;  // metres; raised when needed to keep waypoints apart
  float sample_spacing = 3;     // metres between centre-line samples
  // False: the pieces to draw keep their names but get no meshes (nothing is drawn headless);
  // colliders, heights, scenery placement and waypoints are the same.
  bool meshes = true;
};

struct TrackBuild {
  std::shared_ptr<const Centerline> centerline;
  float road_width = 12;
  // Distance a waypoint counts from: covers the road's half width and its run-off to the
  // barriers with a margin, so any line between the barriers (a truck scraping one of them
  // included) passes strictly within it of every waypoint.
  float waypoint_threshold = 11.5f;
  // Metres from the centre line to the edge of the drivable strip (road and kerbs) and to the
  // barriers' inner faces (the road, its kerbs and the run-off a truck may use).
  float drivable_half_width = 7;
  float barrier_line = 11;

  std::vector<TrackPiece> road;     // surface, markings, kerbs, barriers, per stretch
  std::vector<TrackPiece> terrain;  // ground tiles
  std::vector<TrackPiece> scenery;  // merged per area, with a simpler mesh for a distance
  std::shared_ptr<engine::render::Mesh>
      gantry;  // in the gantry's own frame (start point, facing travel); null without meshes
  std::vector<engine::Vec3> lamp_positions;  // red, yellow, green, in the gantry's frame
  float lamp_radius = 0.45f;

  std::shared_ptr<engine::physics::TriangleMesh> road_collider;     // road and kerbs
  std::shared_ptr<engine::physics::TriangleMesh> barrier_collider;  // both walls
  std::shared_ptr<engine::physics::TriangleMesh> terrain_collider;

  engine::render::HeightField ground;  // terrain heights, centred on ground_center
  engine::Vec3 ground_center{0};

  std::vector<SceneryItem> items;
  std::vector<float> waypoint_distances;  // along the centre line, first at the start line
};

// Builds everything. `data` must have at least 4 points (ParseTrack guarantees it).
TrackBuild BuildTrack(const TrackData& data, const TrackBuildOptions& options);
// The recommended waypoint threshold of a circuit: its road's half width, the run-off to the
// barriers and kRunOffMargin (tools/content/make_race.py writes the same into the race scenes).
constexpr float kRunOffMargin = 0.5f;
float WaypointThresholdFor(const TrackData& data);

}  // namespace tracks
