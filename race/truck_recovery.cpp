#include "race/truck_recovery.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas.h"
#include "race/waypoint_progress_tracker.h"
#include "state/race_flags.h"
#include "tracks/circuit_track.h"
#include "vehicles/car_controller.h"

using engine::Vec3;

void TruckRecovery::Reflect(engine::TypeBuilder<TruckRecovery>& t) {
  t.Field("stuckSeconds", &TruckRecovery::stuckSeconds);
  t.Field("minProgress", &TruckRecovery::minProgress);
  t.Field("upsideDownSeconds", &TruckRecovery::upsideDownSeconds);
  t.Field("offWorldSeconds", &TruckRecovery::offWorldSeconds);
  t.Field("fallDepth", &TruckRecovery::fallDepth);
  t.Field("boundaryDistance", &TruckRecovery::boundaryDistance);
  t.Field("offRoadSeconds", &TruckRecovery::offRoadSeconds);
  t.Field("offRoadMargin", &TruckRecovery::offRoadMargin);
  t.Field("lift", &TruckRecovery::lift);
  t.Field("fadeSeconds", &TruckRecovery::fadeSeconds);
  t.Field("fade", &TruckRecovery::fade);
  t.Property("recoveries", &TruckRecovery::recoveries);
  t.Property("lastReason", &TruckRecovery::lastReason);
  t.Property("roadOffset", &TruckRecovery::road_offset);
  t.Property("longestOffRoad", &TruckRecovery::longestOffRoad);
  t.Operation("Recover", &TruckRecovery::RecoverNow);
}

void TruckRecovery::Start() {
  car_ = GetComponent<CarController>();
  tracker_ = GetComponent<WaypointProgressTracker>();
  body_ = GetComponent<engine::physics::Rigidbody>();
  if (auto* track = engine().FindObjectOfType<tracks::CircuitTrack>(); track && track->built())
    track_ = track;
  if (tracker_) best_progress_ = tracker_->progressDistance;
  anchor_ = transform()->position();
  SetResting(FrameHook::kUpdate, true);  // until a recovery fades the view
}

bool TruckRecovery::PedalPressed() const {
  return car_ && car_->candrive && car_->AccelInput > 0.1f && tracker_ && !tracker_->raceover;
}

bool TruckRecovery::Racing() const {
  return state::RaceFlags::racestart && tracker_ && !tracker_->raceover;
}

float TruckRecovery::road_offset() const {
  const tracks::CircuitTrack* track = track_.get();
  if (!track) return 0;
  return track->DistanceFromRoad(transform()->position(), track->barrier_line() + offRoadMargin + 1);
}

bool TruckRecovery::TrackOffRoad(float dt) {
  const tracks::CircuitTrack* track = track_.get();
  if (!track) return false;
  const float road = track->drivable_half_width();
  const float beyond = track->barrier_line() + offRoadMargin;
  const float cap = beyond + 1;
  const Vec3 here = track->ToTrackSpace(transform()->position());
  // The distance from the centre line changes by no more than the truck moved across the
  // ground since it was measured: while that keeps it on one side of both lines, which side
  // is known without searching the road again (most steps, away from the road's edges).
  // (A bound: a square root of the sum is within the slack of hypot's exact answer.)
  const float dx = here.x - measured_at_.x, dz = here.z - measured_at_.z;
  const float moved = std::sqrt(dx * dx + dz * dz) + kMeasureSlack;
  const float low = measured_offset_ - moved, high = measured_offset_ + moved;
  const bool known = measured_offset_ >= 0 && measured_cap_ == cap &&
                     (high <= road || low > beyond || (low > road && high <= beyond));
  if (!known) {
    measured_offset_ = track->LocalDistanceFromRoad(here, cap);
    measured_at_ = here;
    measured_cap_ = cap;
  }
  const bool racing = Racing();
  if (measured_offset_ <= road) {
    spell_time_ = 0;
    spell_beyond_ = false;
  } else if (racing) {
    spell_time_ += dt;
  }
  const bool off = measured_offset_ > beyond;
  spell_beyond_ = spell_beyond_ || off;
  if (spell_beyond_) longestOffRoad = std::max(longestOffRoad, spell_time_);
  off_road_time_ = off && racing ? off_road_time_ + dt : 0;
  return off;
}

RecoveryReason TruckRecovery::Check(float dt) {
  if (!tracker_ || !tracker_->circuit || !car_) return RecoveryReason::None;
  const Vec3 here = transform()->position();
  const engine::vehicle::RoutePoint at =
      tracker_->circuit->GetRoutePoint(tracker_->progressDistance, progress_cursor_);
  // Moving on: progress grew, or the truck went forward along the road since the last time it
  // did (on the grid, behind the start line, progress waits for the line). Backwards never
  // counts, so a truck reversing off a wall keeps its stuck time.
  if (tracker_->progressDistance > best_progress_ + minProgress ||
      glm::dot(here - anchor_, at.direction) > minProgress) {
    best_progress_ = tracker_->progressDistance;
    anchor_ = here;
    stuck_time_ = 0;
  } else if (PedalPressed()) {
    stuck_time_ += dt;
  }
  upside_time_ = transform()->up().y < 0 ? upside_time_ + dt : 0;

  const Vec3 across{here.x - at.position.x, 0, here.z - at.position.z};
  const bool off = here.y < at.position.y - fallDepth || glm::length(across) > boundaryDistance;
  off_time_ = off ? off_time_ + dt : 0;
  TrackOffRoad(dt);

  if (off_time_ >= offWorldSeconds) return RecoveryReason::OffTheWorld;
  if (upside_time_ >= upsideDownSeconds) return RecoveryReason::UpsideDown;
  if (off_road_time_ >= offRoadSeconds) return RecoveryReason::OffTheRoad;
  if (stuck_time_ >= stuckSeconds) return RecoveryReason::Stuck;
  return RecoveryReason::None;
}

void TruckRecovery::FixedUpdate() {
  RecoveryReason reason = Check(engine().time().fixed_delta_time());
  if (reason != RecoveryReason::None) Recover(reason);
}

bool TruckRecovery::SkipsWaypoint(const Vec3& spot, const Vec3& direction) const {
  if (tracker_->progressStyle != ProgressStyle::PointToPoint || !tracker_->target) return false;
  const Vec3 waypoint = tracker_->target->position();
  return glm::dot(waypoint - spot, direction) < 0 &&
         glm::length(waypoint - spot) >= tracker_->pointToPointThreshold;
}

Vec3 TruckRecovery::ClearSpot(const engine::vehicle::RoutePoint& at) const {
  // The centre line first, then either side of it, then a little further on, then a little
  // back: never onto a truck that stands there (one stopped after its last lap, or the one it
  // was stuck behind), and never beyond the waypoint the lap tracker heads for, which the truck
  // would then not reach (and its lap would not count).
  static constexpr float kAlong[] = {0, 10, 20, -10, -20};
  static constexpr float kAcross[] = {0, -3.5f, 3.5f};
  const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), at.direction));
  const auto trucks = engine().FindObjectsOfType<TruckRecovery>();
  for (float along : kAlong)
    for (float across : kAcross) {
      float distance = tracker_->progressDistance + along;
      if (distance < 0) distance += tracker_->circuit->length();  // behind the start line
      const Vec3 spot = tracker_->circuit->GetRoutePoint(distance).position + right * across;
      if (SkipsWaypoint(spot, at.direction)) continue;
      bool clear = true;
      for (const TruckRecovery* other : trucks)
        if (other != this && glm::length(other->transform()->position() - spot) < kClearance)
          clear = false;
      if (clear) return spot;
    }
  return at.position;
}

void TruckRecovery::Recover(RecoveryReason reason) {
  if (!tracker_ || !tracker_->circuit) return;
  const engine::vehicle::RoutePoint at =
      tracker_->circuit->GetRoutePoint(tracker_->progressDistance);
  const Vec3 position = ClearSpot(at) + Vec3(0, lift, 0);
  const engine::Quat rotation = engine::math::LookRotation(at.direction);
  transform()->SetPositionAndRotation(position, rotation);
  if (body_) {
    body_->set_position(position);
    body_->set_rotation(rotation);
    body_->set_velocity(Vec3(0));
    body_->set_angular_velocity(Vec3(0));
  }
  tracker_->lastPosition = position;
  best_progress_ = tracker_->progressDistance;
  anchor_ = position;
  stuck_time_ = upside_time_ = off_time_ = off_road_time_ = 0;
  recoveries += 1;
  lastReason = reason;
  if (fade) {
    SetResting(FrameHook::kUpdate, false);
    fade_left_ = fadeSeconds;
    fade->game_object()->SetActive(true);
    fade->alpha = 1;
  }
  engine::log::Info("Recovered " + game_object()->name() + " (" +
                    std::string(engine::EnumTraits<RecoveryReason>::kNames[static_cast<int>(reason)]) +
                    ") at " + std::to_string(static_cast<int>(tracker_->progressDistance)) + " m");
}

void TruckRecovery::Update() {
  if (!fade || fade_left_ <= 0) {
    SetResting(FrameHook::kUpdate, true);
    return;
  }
  fade_left_ -= engine().time().unscaled_delta_time();
  fade->alpha = fade_left_ > 0 ? fade_left_ / fadeSeconds : 0;
  if (fade_left_ > 0) return;
  fade->game_object()->SetActive(false);
  SetResting(FrameHook::kUpdate, true);
}
