/*
 * Builds a circuit when the component wakes and answers questions about its road afterwards. Awake
 * runs the track builder and, if that yields a usable centre line, creates child objects for road,
 * barriers, terrain, scenery, start gantry and waypoints; Start then applies the track's fog and
 * sky. Geometry is kept in track space, relative to this object, so the world-space queries
 * convert on the way in or out. built_ guards most of them, giving a neutral answer when there is
 * no track.
 */
#include "tracks/circuit_track.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/components.h"
#include "engine/render/primitives.h"

namespace tracks {

void CircuitTrack::Reflect(engine::TypeBuilder<CircuitTrack>& t) {
  t.Field("track", &CircuitTrack::track);
  t.Field("seed", &CircuitTrack::seed);
  t.Field("waypointSpacing", &CircuitTrack::waypointSpacing);
  t.Field("applyAtmosphere", &CircuitTrack::applyAtmosphere);
  t.Property("recommendedWaypointThreshold", &CircuitTrack::recommended_waypoint_threshold);
  t.Property("roadLength", &CircuitTrack::road_length);
  t.Property("roadWidth", &CircuitTrack::road_width);
  t.Property("waypointCount", &CircuitTrack::waypoint_count);
  t.Property("drivableHalfWidth", &CircuitTrack::drivable_half_width);
  t.Property("barrierLine", &CircuitTrack::barrier_line);
}

void CircuitTrack::Awake() {
  if (!track) {
    engine::log::Error("CircuitTrack on \"" + game_object()->Path() +
                       "\": no track set; nothing built");
    return;
  }
  TrackBuildOptions options;
  options.seed = static_cast<uint32_t>(seed);
  options.waypoint_spacing = waypointSpacing;
  // Draw meshes are requested only when the screen is drawn, so pieces may carry null meshes; the
  // colliders are attached either way.
  options.meshes = engine().screen().drawn;
  build_ = BuildTrack(*track.get(), options);
  built_ = build_.centerline && !build_.centerline->samples().empty();
  if (built_) CreateChildren();
}

void CircuitTrack::CreateChildren() {
  engine::Engine& e = engine();
  engine::GameObject* self = game_object();
  const int layer = self->layer();
  // Each child takes this object's layer, so physics and rendering filters treat the whole circuit
  // alike.
  auto child = [&](const std::string& name, engine::GameObject* parent) {
    engine::GameObject* o = e.CreateObject(name, parent);
    o->set_layer(layer);
    return o;
  };
  auto draw = [&](const TrackPiece& piece, engine::GameObject* parent) {
    auto* r = child(piece.name, parent)->AddComponent<engine::render::MeshRenderer>();
    for (const auto& m : {piece.mesh, piece.lod_mesh})
      if (m) m->drawn_only = true;  // the renderer keeps the only copy
    r->set_mesh(piece.mesh, piece.name);
    if (piece.lod_mesh) r->set_lod_mesh(piece.lod_mesh, piece.lod_distance, piece.name + " far");
    r->cast_shadows = piece.cast_shadows;
  };
  auto collide = [&](engine::GameObject* o, std::shared_ptr<engine::physics::TriangleMesh> mesh) {
    o->AddComponent<engine::physics::MeshCollider>()->SetMesh(std::move(mesh));
  };

  engine::GameObject* road = child("road", self);
  for (const TrackPiece& p : build_.road) draw(p, road);
  collide(road, build_.road_collider);
  collide(child("barriers", self), build_.barrier_collider);
  engine::GameObject* terrain = child("terrain", self);
  for (const TrackPiece& p : build_.terrain) draw(p, terrain);
  collide(terrain, build_.terrain_collider);
  engine::GameObject* scenery = child("scenery", self);
  for (const TrackPiece& p : build_.scenery) draw(p, scenery);

  const CenterSample start = build_.centerline->At(0);
  engine::GameObject* gantry = child("start gantry", self);
  // Local coordinates, because the builder's positions are relative to this object; the lamps
  // below are in turn relative to the gantry.
  gantry->transform().set_local_position(start.position);
  gantry->transform().set_local_rotation(engine::math::LookRotation(start.forward));
  draw({"frame", build_.gantry, true}, gantry);
  // One sphere is shared by the three lamps, which differ only in colour and position.
  auto lamp_mesh =
      std::make_shared<engine::render::Mesh>(engine::render::MakeSphere(build_.lamp_radius, 5, 10));
  lamp_mesh->drawn_only = true;
  const char* names[3] = {"red light", "yellow light", "green light"};
  const engine::Color colors[3] = {{1, 0.12f, 0.08f, 1}, {1, 0.8f, 0.1f, 1}, {0.15f, 1, 0.25f, 1}};
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* lamp = child(names[i], gantry);
    lamp->transform().set_local_position(build_.lamp_positions[i]);
    auto* r = lamp->AddComponent<engine::render::MeshRenderer>();
    r->set_mesh(lamp_mesh, "lamp");
    r->color = colors[i];
    r->unlit = true;
    r->cast_shadows = false;
    // The lamps start switched off, so whatever runs the start sequence has to enable each
    // renderer.
    r->set_enabled(false);
  }

  // A scene may declare the "waypoints" child itself (with its WaypointCircuit), so that
  // lap trackers can refer to it in their settings before the track is built.
  engine::Transform* declared = self->transform().Find("waypoints");
  engine::GameObject* waypoints = declared ? declared->game_object() : child("waypoints", self);
  std::vector<engine::Transform*> list;
  for (size_t i = 0; i < build_.waypoint_distances.size(); ++i) {
    // Waypoints are created in the order of their distances, and the circuit's list keeps that
    // order.
    const CenterSample s = build_.centerline->At(build_.waypoint_distances[i]);
    engine::GameObject* wp = child("wp_" + std::to_string(i), waypoints);
    wp->transform().set_local_position(s.position);
    wp->transform().set_local_rotation(engine::math::LookRotation(s.forward));
    list.push_back(&wp->transform());
  }
  circuit_ = waypoints->GetComponent<engine::vehicle::WaypointCircuit>();
  if (!circuit_) circuit_ = waypoints->AddComponent<engine::vehicle::WaypointCircuit>();
  circuit_->waypoints.assign(list.begin(), list.end());
  // Must follow the assignment, so that the circuit's derived data is based on the new waypoints.
  circuit_->Rebuild();
}

void CircuitTrack::Start() {
  if (!built_ || !applyAtmosphere) return;
  auto* settings = engine().FindObjectOfType<engine::render::RenderSettings>();
  // Settings already in the scene are reused and overwritten; otherwise a new component is added
  // to this object.
  if (!settings) settings = game_object()->AddComponent<engine::render::RenderSettings>();
  const TrackData& d = *track.get();
  settings->fog = true;
  settings->fog_color = d.fog;
  settings->fog_start = d.fog_start;
  settings->fog_end = d.fog_end;
  settings->sky_top = d.sky_top;
  settings->sky_horizon = d.sky_horizon;
  settings->sky_bottom = d.sky_bottom;
}

float CircuitTrack::road_length() const {
  return build_.centerline ? build_.centerline->length() : 0.0f;
}

float CircuitTrack::DistanceFromRoad(const engine::Vec3& point, float max_radius) const {
  return LocalDistanceFromRoad(ToTrackSpace(point), max_radius);
}

// For callers that already hold a track-space point. Height is ignored, and an unbuilt track
// returns max_radius, the same answer as when no road is in range.
float CircuitTrack::LocalDistanceFromRoad(const engine::Vec3& local, float max_radius) const {
  if (!built_) return max_radius;
  return build_.centerline->DistanceXZ(local.x, local.z, max_radius);
}

engine::Vec3 CircuitTrack::ToTrackSpace(const engine::Vec3& point) const {
  return game_object()->transform().InverseTransformPoint(point);
}

// Takes a distance along the lap, wrapped by At, and returns position and unit direction in world
// space.
engine::vehicle::RoutePoint CircuitTrack::RoadPointAt(float distance) const {
  engine::vehicle::RoutePoint rp;
  if (!built_) return rp;
  CenterSample s = build_.centerline->At(distance);
  const engine::Transform& t = game_object()->transform();
  rp.position = t.TransformPoint(s.position);
  rp.direction = glm::normalize(t.TransformDirection(s.forward));
  return rp;
}

float CircuitTrack::GridSlotSetback(int slot) const {
  // The front row starts clear of the start waypoint's threshold, so every truck counts its
  // first lap when it crosses the line, not where it stands; rows are a truck and a gap apart.
  return build_.waypoint_threshold + 4.0f + 12.0f * static_cast<float>(std::max(0, slot) / 2);
}

// Without a built track every slot falls back to this object's own position.
engine::Vec3 CircuitTrack::GridSlotPosition(int slot) const {
  if (!built_) return game_object()->transform().position();
  // Clamped before the parity test below, where -1 % 2 is -1 and would choose the right-hand side.
  slot = std::max(0, slot);
  const float back = GridSlotSetback(slot);
  // Even slots stand a quarter of the road width left of the centre line and odd ones as far
  // right: 3 m each way on a 12 m road.
  const float lateral = (slot % 2 == 0 ? -0.25f : 0.25f) * build_.road_width;
  // The grid lies behind the line, so the negative distance wraps to the end of the lap: 14 m back
  // on a 1000 m lap is 986.
  CenterSample s = build_.centerline->At(-back);
  return game_object()->transform().TransformPoint(s.position + s.right * lateral);
}

engine::Quat CircuitTrack::GridSlotRotation(int slot) const {
  if (!built_) return game_object()->transform().rotation();
  // Uses the road's heading at the slot's own setback, so trucks gridded on a bend point along the
  // road there and not along the start line's heading.
  return engine::math::LookRotation(RoadPointAt(-GridSlotSetback(slot)).direction);
}

}  // namespace tracks
