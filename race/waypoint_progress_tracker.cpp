/*
 * Moves a target along the circuit each frame and advances the truck's progress distance, in one
 * of two styles. SmoothAlongRoute slides the target ahead of the progress point, further at higher
 * speed, and counts no laps. PointToPoint keeps it on one waypoint until the truck comes within
 * reach; ReachedWaypoint then steps the index, counts laps and finally stops the truck. Start
 * makes a missing target before Reset uses it. Setlaps has to run before the first pass of
 * waypoint 0, because with totallap still 0 that pass already ends the race.
 */
#include "race/waypoint_progress_tracker.h"

#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "race/game_man.h"
#include "vehicles/car_ai_control.h"
#include "vehicles/car_controller.h"

using engine::Vec3;

namespace {
// T must have no padding bytes, since they would be compared too. A zero of the other sign counts
// as different, which only costs PlaceTarget a repeated write.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void WaypointProgressTracker::Reflect(engine::TypeBuilder<WaypointProgressTracker>& t) {
  t.Field("circuit", &WaypointProgressTracker::circuit);
  t.Field("lookAheadForTargetOffset", &WaypointProgressTracker::lookAheadForTargetOffset);
  t.Field("lookAheadForTargetFactor", &WaypointProgressTracker::lookAheadForTargetFactor);
  t.Field("lookAheadForSpeedOffset", &WaypointProgressTracker::lookAheadForSpeedOffset);
  t.Field("lookAheadForSpeedFactor", &WaypointProgressTracker::lookAheadForSpeedFactor);
  t.Field("progressStyle", &WaypointProgressTracker::progressStyle);
  t.Field("pointToPointThreshold", &WaypointProgressTracker::pointToPointThreshold);
  t.Field("target", &WaypointProgressTracker::target);
  t.Property("curlapno", &WaypointProgressTracker::curlapno);
  t.Property("totallap", &WaypointProgressTracker::totallap);
  t.Property("raceover", &WaypointProgressTracker::raceover);
  t.Property("progressDistance", &WaypointProgressTracker::progressDistance);
  t.Property("progressNum", &WaypointProgressTracker::progressNum);
  t.Property("speed", &WaypointProgressTracker::speed);
  t.Property("Curlap", &WaypointProgressTracker::Curlap);
  t.Property("ProgDis", &WaypointProgressTracker::ProgDis);
  t.Operation("Setlaps", &WaypointProgressTracker::Setlaps);
  t.Operation("Reset", &WaypointProgressTracker::Reset);
}

int WaypointProgressTracker::WaypointCount() const {
  return circuit ? static_cast<int>(circuit->waypoints.size()) : 0;
}

// Wraps negative indices too: with 5 waypoints, 7 gives 2 and -1 gives (-1 + 5) % 5 = 4. Null on
// an empty route.
engine::Transform* WaypointProgressTracker::Waypoint(int i) const {
  int n = WaypointCount();
  return n > 0 ? circuit->waypoints[((i % n) + n) % n].get() : nullptr;
}

void WaypointProgressTracker::Awake() { m_Car = GetComponent<CarController>(); }

void WaypointProgressTracker::Start() {
  if (!target) {
    // The literal begins with a blank: "<truck> Waypoint Target".
    engine::GameObject* t = engine().CreateObject(game_object()->name() + " Waypoint Target");
    target = &t->transform();
  }
  Reset();
}

// Takes only the place on the route back to the start; curlapno, totallap and raceover keep their
// values.
void WaypointProgressTracker::Reset() {
  progressDistance = 0;
  progressNum = 0;
  if (progressStyle == ProgressStyle::PointToPoint && target)
    if (engine::Transform* w = Waypoint(progressNum))
      target->SetPositionAndRotation(w->position(), w->rotation());
}

void WaypointProgressTracker::UpdateProgress(float factor) {
  if (!circuit) return;
  progressPoint = circuit->GetRoutePoint(progressDistance, progress_cursor_);
  Vec3 d = progressPoint.position - transform()->position();
  if (glm::dot(d, progressPoint.direction) < 0) progressDistance += factor * glm::length(d);
}

void WaypointProgressTracker::ReachedWaypoint() {
  int n = WaypointCount();
  progressNum = (progressNum + 1) % n;
  CarAIControl* ai = GetComponent<CarAIControl>();
  if (progressNum == 1) {  // just reached waypoint 0, the start point
    // Tested before counting: with totallap 3, the first three passes set curlapno to 1, 2 and 3,
    // and the fourth ends the race.
    if (curlapno == totallap)
      raceover = true;
    else
      curlapno += 1;
    if (!ai) engine().SendMessageTo("game_man", "ActivateHUD");
  }
  if (progressNum == 2 && raceover) {  // waypoint 1 after the last lap: stop here
    engine::log::Info("Stop car");
    if (m_Car) {
      m_Car->Move(0, 0, 0, 1);
      m_Car->m_FullTorqueOverAllWheels = 0;
      m_Car->candrive = false;
    }
    if (ai)
      ai->m_Driving = false;
    else
      Game_man::finished = true;
  }
}

void WaypointProgressTracker::PlaceTarget(const engine::Transform& w) {
  engine::Transform& t = *target;
  const engine::Transform* parent = t.parent();
  const Vec3 position = w.position();
  const engine::Quat rotation = w.rotation();
  Placement& p = placed_;
  // The target's own local pose is compared as well, so a target moved by other code, or by Reset,
  // is put back.
  if (p.waypoint == &w && p.parent == parent && SameBits(p.position, position) &&
      SameBits(p.rotation, rotation) && SameBits(p.local_position, t.local_position()) &&
      SameBits(p.local_rotation, t.local_rotation()) &&
      (!parent || (SameBits(p.parent_inverse, parent->world_to_local()) &&
                   SameBits(p.parent_rotation, parent->rotation()))))
    return;
  t.SetPositionAndRotation(position, rotation);
  p.waypoint = &w;
  p.parent = parent;
  p.position = position;
  p.rotation = rotation;
  if (parent) {
    p.parent_inverse = parent->world_to_local();
    p.parent_rotation = parent->rotation();
  }
  p.local_position = t.local_position();
  p.local_rotation = t.local_rotation();
}

void WaypointProgressTracker::Update() {
  // An empty route must stop here, because ReachedWaypoint takes a remainder by the waypoint
  // count.
  if (!target || !circuit || WaypointCount() == 0) return;
  const float dt = engine().time().delta_time();
  const Vec3 here = transform()->position();
  if (progressStyle == ProgressStyle::SmoothAlongRoute) {
    // Eases towards the speed measured this frame: 0.4 m in 0.02 s is 20, which moves speed from 0
    // to 0.4. A frame of zero length would divide by zero.
    if (dt > 0) speed = engine::math::Lerp(speed, glm::length(lastPosition - here) / dt, dt);
    target->set_position(circuit
                             ->GetRoutePoint(progressDistance + lookAheadForTargetOffset +
                                                 lookAheadForTargetFactor * speed,
                                             target_cursor_)
                             .position);
    Vec3 heading = circuit
                       ->GetRoutePoint(progressDistance + lookAheadForSpeedOffset +
                                           lookAheadForSpeedFactor * speed,
                                       heading_cursor_)
                       .direction;
    target->set_rotation(engine::math::LookRotation(heading));
    UpdateProgress(0.5f);
    lastPosition = here;
    return;
  }
  // Runs before PlaceTarget, so the target moves to the next waypoint in the same frame and one
  // waypoint is not counted twice.
  if (glm::length(target->position() - here) < pointToPointThreshold) ReachedWaypoint();
  if (engine::Transform* w = Waypoint(progressNum)) PlaceTarget(*w);
  UpdateProgress(1.0f);
  lastPosition = here;
}
