// CircuitTrack: builds a whole circuit from a track file ("track:NAME") when its object
// wakes, as children of that object:
//
//   road          road surface, markings, kerbs and barriers (drawn in stretches); the
//                 MeshCollider of the drivable strip
//   barriers      the MeshCollider of both barrier walls
//   terrain       ground tiles that meet the road; the ground's MeshCollider
//   scenery       props merged per area, with simpler versions drawn far off (no colliders:
//                 they stand beyond the barriers)
//   start gantry  posts, beam and light panel over the start line, with the lamp objects
//                 "red light", "yellow light", "green light" (MeshRenderers, switched off until
//                 the race code turns them on)
//   waypoints     "wp_0".."wp_N-1" on the centre line every ~waypointSpacing metres from the
//                 start line, in driving order, and the WaypointCircuit listing them
//
// Every child takes the track object's layer (the static world). The build is deterministic
// for a seed. At Start the track's fog and sky are written into the scene's RenderSettings
// (one is added to this object when the scene has none). Placement helpers answer in world
// space. Main thread only.
#pragma once

#include <memory>

#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/vehicle/waypoint_circuit.h"
#include "tracks/track_builder.h"
#include "tracks/track_data.h"

namespace tracks {

class CircuitTrack : public engine::Component {
  ENGINE_COMPONENT(CircuitTrack)
 public:
  engine::AssetRef<TrackData> track;  // setting "track": "track:NAME"
  int seed = 1;                       // scenery and ground variation
  float waypointSpacing = 40;         // metres between waypoints along the centre line
  bool applyAtmosphere = true;        // write the track's fog and sky into RenderSettings

  void Awake() override;
  void Start() override;

  // True once the circuit was built (a track was set).
  bool built() const { return built_; }
  // The distance within which a waypoint counts as reached: the road's half width plus a
  // margin, so a truck anywhere on the road comes strictly within it of every waypoint.
  float recommended_waypoint_threshold() const { return build_.waypoint_threshold; }
  float road_length() const;
  float road_width() const { return build_.road_width; }
  int waypoint_count() const { return static_cast<int>(build_.waypoint_distances.size()); }
  // Metres from the centre line to the edge of the road and its kerbs, and to the barriers'
  // inner faces (what lies within is the road a truck may use, its run-off included).
  float drivable_half_width() const { return build_.drivable_half_width; }
  float barrier_line() const { return build_.barrier_line; }
  // Metres across the ground from a world point to the nearest point of the centre line,
  // searching at most `max_radius` away (that value when nothing is nearer).
  float DistanceFromRoad(const engine::Vec3& point, float max_radius) const;
  // The same for a point in this object's space (see ToTrackSpace): moving the point d metres
  // across the ground changes the answer by at most d.
  float LocalDistanceFromRoad(const engine::Vec3& local, float max_radius) const;
  // A world point in this object's space, where the road's distances are measured.
  engine::Vec3 ToTrackSpace(const engine::Vec3& point) const;

  // Centre of the road surface and direction of travel `distance` metres from the start
  // line (wrapped; negative counts back from it), in world space.
  engine::vehicle::RoutePoint RoadPointAt(float distance) const;
  // Starting grid behind the start line: slot 0 is pole (left), two abreast, rows 10 m
  // apart; position on the road surface and a rotation facing the direction of travel.
  engine::Vec3 GridSlotPosition(int slot) const;
  engine::Quat GridSlotRotation(int slot) const;
  // Metres behind the start line of a slot's row.
  float GridSlotSetback(int slot) const;

  // The build result (geometry, scenery items, waypoint distances) in the object's space.
  const TrackBuild& build() const { return build_; }
  engine::vehicle::WaypointCircuit* circuit() const { return circuit_; }

 private:
  void CreateChildren();
  TrackBuild build_;
  engine::vehicle::WaypointCircuit* circuit_ = nullptr;
  bool built_ = false;
};

}  // namespace tracks
