// WaypointProgressTracker: the lap tracker every truck carries. Each frame it moves a target
// object along the circuit (the AI driver steers for it), measures how far along the circuit
// the truck has come (ProgDis, which keeps growing over the laps and ranks the trucks), and in
// PointToPoint style counts laps: after the race's laps it stops the truck at waypoint 1.
// The player's truck (the one without a CarAIControl) sends "ActivateHUD" to "game_man" at
// every pass of the start point. Main thread only.
#pragma once

#include <array>
#include <string>

#include "engine/core/registry.h"
#include "engine/vehicle/waypoint_circuit.h"

class CarController;

enum class ProgressStyle { SmoothAlongRoute = 0, PointToPoint = 1 };

template <>
struct engine::EnumTraits<ProgressStyle> {
  static constexpr std::array<std::string_view, 2> kNames{"SmoothAlongRoute", "PointToPoint"};
};

class WaypointProgressTracker : public engine::Component {
  ENGINE_COMPONENT(WaypointProgressTracker)
 public:
  engine::Ref<engine::vehicle::WaypointCircuit> circuit;
  float lookAheadForTargetOffset = 5;
  float lookAheadForTargetFactor = 0.1f;
  float lookAheadForSpeedOffset = 10;
  float lookAheadForSpeedFactor = 0.2f;
  ProgressStyle progressStyle = ProgressStyle::SmoothAlongRoute;
  float pointToPointThreshold = 4;
  int curlapno = 0;
  int totallap = 0;
  engine::Ref<CarController> m_Car;
  bool raceover = false;
  engine::vehicle::RoutePoint progressPoint;
  engine::Ref<engine::Transform> target;
  float progressDistance = 0;
  int progressNum = 0;
  engine::Vec3 lastPosition{0, 0, 0};
  float speed = 0;

  void Setlaps(int lapno) { totallap = lapno; }
  float Curlap() const { return static_cast<float>(curlapno); }
  float ProgDis() const { return progressDistance; }
  void Reset();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void UpdateProgress(float factor);
  void ReachedWaypoint();
  int WaypointCount() const;
  engine::Transform* Waypoint(int i) const;
  // Puts the target on waypoint `w` (PointToPoint), unless it stands there already as this
  // tracker left it: see Placement.
  void PlaceTarget(const engine::Transform& w);
  // What the target was last put on and under, and the local pose it was left with. While the
  // waypoint's pose, the target's parent's and the target's own local pose are all still
  // these, bit for bit, putting the target there again would compute the same local pose.
  struct Placement {
    const engine::Transform* waypoint = nullptr;
    const engine::Transform* parent = nullptr;
    engine::Vec3 position{0};
    engine::Quat rotation{1, 0, 0, 0};
    engine::Mat4 parent_inverse{1.0f};
    engine::Quat parent_rotation{1, 0, 0, 0};
    engine::Vec3 local_position{0};
    engine::Quat local_rotation{1, 0, 0, 0};
  };
  Placement placed_;
  // Where on the route the progress point, the steering target and the heading were found
  // last frame: each moves on a little a frame.
  engine::vehicle::RouteCursor progress_cursor_, target_cursor_, heading_cursor_;
};
