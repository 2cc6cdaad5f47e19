// TruckRecovery: puts a truck that has left the race back on the road. Every truck (the
// player's and the opponents') carries one beside its drive model and lap tracker.
//
// Each physics step it watches four things:
//   stuck        the pedal is pressed (accelerator above a tenth, the truck may drive and its
//                race is not over) for `stuckSeconds` while neither its progress along the
//                route nor its position along the road's direction grew by `minProgress`
//   upside down  the truck's up axis points below the horizon for `upsideDownSeconds`
//   off the world  it is `fallDepth` metres below the road, or further than `boundaryDistance`
//                metres (across the ground) from the route, for `offWorldSeconds`
//   off the road  while the race runs (from the green light to its own finish) it stands
//                further than `offRoadMargin` beyond the barrier line of the circuit's road
//                (where no truck on the road, its kerbs or its run-off can be, not even one
//                scraping the barrier) for `offRoadSeconds`
// When one holds it places the truck on the road at its progress point (the route point the
// lap tracker has reached, so progress and laps are kept; on the centre line, or beside it, a
// little further on or back when another truck stands there, never past the waypoint the
// tracker heads for), `lift` metres up, facing along the
// route, at rest, and writes one log line naming the truck and the reason.
// The player's truck fades its view through `fade` (an opacity group, optional).
// It also keeps `longestOffRoad`: the longest time, in race time, from the truck leaving the
// road and its kerbs to its being back on them, over the spells that took it past the
// barrier line (a run-off excursion inside the barriers is the driver's own business).
// The circuit is the scene's CircuitTrack, found at Start; without one only the first three
// checks run. Main thread only; the checks run in FixedUpdate, after the truck's input moved it.
#pragma once

#include <array>
#include <string_view>

#include "engine/core/registry.h"
#include "engine/vehicle/waypoint_circuit.h"

class CarController;
class WaypointProgressTracker;

namespace tracks {
class CircuitTrack;
}
namespace engine::physics {
class Rigidbody;
}
namespace engine::ui {
class CanvasGroup;
}

enum class RecoveryReason { None = 0, Stuck = 1, UpsideDown = 2, OffTheWorld = 3, OffTheRoad = 4 };

template <>
struct engine::EnumTraits<RecoveryReason> {
  static constexpr std::array<std::string_view, 5> kNames{"None", "Stuck", "UpsideDown",
                                                          "OffTheWorld", "OffTheRoad"};
};

class TruckRecovery : public engine::Component {
  ENGINE_COMPONENT(TruckRecovery)
 public:
  // Settings.
  float stuckSeconds = 3;
  float minProgress = 2;         // metres of progress that count as moving on
  float upsideDownSeconds = 2;
  float offWorldSeconds = 0.5f;
  float fallDepth = 4;           // metres below the road's centre line
  float boundaryDistance = 60;   // metres from the route across the ground
  float offRoadSeconds = 2.5f;
  float offRoadMargin = 1;       // metres beyond the barriers' inner faces
  float lift = 0.6f;             // metres above the road the truck is put down
  float fadeSeconds = 0.35f;     // the player's view fades out and back in over this
  engine::Ref<engine::ui::CanvasGroup> fade;

  // Run-time state, readable by scripts.
  int recoveries = 0;
  RecoveryReason lastReason = RecoveryReason::None;
  float longestOffRoad = 0;  // seconds, see above
  // "roadOffset": metres from the road's centre line to where the truck stands, capped a metre
  // beyond the off-road line; 0 without a circuit.
  float road_offset() const;

  // Puts the truck back on the road now (also what the checks call).
  void Recover(RecoveryReason reason);
  // The "Recover" operation (scripts, debugging): recovery as if stuck.
  void RecoverNow() { Recover(RecoveryReason::Stuck); }
  // The reason the truck would be recovered after this step's timers, or None.
  RecoveryReason Check(float dt);

  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  bool PedalPressed() const;
  // The race runs for this truck: green light given, its own last lap not yet run.
  bool Racing() const;
  // Follows the truck's time off the road; true while it stands beyond the barrier line.
  bool TrackOffRoad(float dt);
  // Where on the road near `at` the truck can be put down without landing on another truck.
  engine::Vec3 ClearSpot(const engine::vehicle::RoutePoint& at) const;
  // True when a truck put down at `spot` would stand beyond the waypoint its lap tracker heads
  // for without having come within reach of it.
  bool SkipsWaypoint(const engine::Vec3& spot, const engine::Vec3& direction) const;
  static constexpr float kClearance = 6;  // metres between truck centres
  CarController* car_ = nullptr;               // siblings: they live as long as this one
  WaypointProgressTracker* tracker_ = nullptr;
  engine::physics::Rigidbody* body_ = nullptr;
  engine::Ref<tracks::CircuitTrack> track_;
  engine::vehicle::RouteCursor progress_cursor_;  // where the progress point was last step
  // The last measured distance from the centre line (negative before the first), where it was
  // taken (in the track's space) and the cap it was measured with.
  float measured_offset_ = -1;
  engine::Vec3 measured_at_{0, 0, 0};
  float measured_cap_ = 0;
  static constexpr float kMeasureSlack = 0.01f;  // metres of rounding allowed in the bound
  float best_progress_ = 0;
  engine::Vec3 anchor_{0, 0, 0};  // where the truck last moved on from
  float stuck_time_ = 0;
  float upside_time_ = 0;
  float off_time_ = 0;
  float off_road_time_ = 0;   // beyond the barrier line, racing
  float spell_time_ = 0;      // off the road and its kerbs, racing
  bool spell_beyond_ = false; // the spell went past the barrier line
  float fade_left_ = 0;  // seconds of the fade still to show
};
