#include "race/autopilot.h"

#include <cmath>
#include <cstdlib>

#include "engine/input/virtual_input.h"
#include "engine/physics/rigidbody.h"
#include "race/waypoint_progress_tracker.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_user_control.h"

namespace race {

using engine::Vec3;
using engine::input::VirtualInput;
namespace math = engine::math;

namespace {
constexpr const char* kPedal = "Vertical";
constexpr float kFullLockDegrees = 22;  // aim angle that asks for the full wheel
// A decent driver's margins: the sideways grip a truck holds through a bend without sliding
// wide, and the braking it can count on before one (m/s^2).
constexpr float kCornerAccel = 5.5f;
constexpr float kBrakeAccel = 3.5f;
constexpr float kMinCornerSpeed = 9;  // m/s: hairpins are taken at a walking truck's pace
constexpr float kPreview = 150;      // m of road read ahead
constexpr float kSample = 5;         // m between the bends' heading samples
// Passing: trucks within this much road ahead count, and one whose centre is nearer than
// kClearance across the road is in the way (trucks are 2.4 m wide: a metre and more of air
// between them, room for an opponent's wander). A truck alongside, overlapping this one along
// the road (centres less than kBeside apart) and off to one side by kSideBySide or more, is
// never crossed: the autopilot keeps to its own side of it and drops back behind it when that
// side has no room. The offset eases across at kSideStep m/s.
constexpr float kLookForTraffic = 40;
constexpr float kBeside = 7.5f;   // a truck's length and a little
constexpr float kSideBySide = 2;  // m between centres across the road: not nose to tail
constexpr float kClearance = 3.3f;
constexpr float kRoadHalfRoom = 4.3f;  // furthest a truck's centre may go from the centre line
constexpr float kSideStep = 2.5f;
// Caught on a barrier or another truck: after this long without moving on the throttle it
// backs off for a while, wheel turned the other way, then drives on.
constexpr float kStuckSeconds = 1.5f;
constexpr float kStuckKph = 4;
constexpr float kReverseSeconds = 2.0f;
}  // namespace

void Autopilot::set_enabled(bool on) {
  if (enabled_ && !on && holding_) {
    VirtualInput& input = VirtualInput::Of(*holding_);
    input.ReleaseScriptAxis(kPedal);
    input.ReleaseScriptWheel(CarUserControlmy::kWheelName);
    holding_ = nullptr;
  }
  enabled_ = on;
  stuck_for_ = reverse_left_ = 0;
}

void Autopilot::set_line(float line) {
  line_ = math::Clamp(line, -1, 1);
  offset_ = line_ * kHalfLine;
}

float Autopilot::Locate(const engine::vehicle::WaypointCircuit& circuit, const Vec3& p, float last,
                        engine::vehicle::RouteCursor& cursor) {
  // A truck covers a few metres a frame; the search window leaves room for a spin.
  return last < 0 ? circuit.NearestDistance(p) : circuit.NearestDistance(p, last, 40, cursor);
}

float Autopilot::TurnBetween(size_t at, const Vec3& from, const Vec3& to) {
  Turn& turn = turns_[at % kTurns];
  // Compared by value, so a rebuilt or another circuit never reads a stale turn.
  if (!turn.known || turn.from != from || turn.to != to)
    turn = {from, to, math::Angle(from, to), true};
  return turn.degrees;
}

float Autopilot::PassingOffset(const engine::vehicle::WaypointCircuit& circuit, float here,
                               float my_lateral, float& hold_speed) {
  const float wanted = line_ * kHalfLine;
  float target = wanted;
  float lo = -kRoadHalfRoom, hi = kRoadHalfRoom;  // the room trucks alongside leave
  float nearest_gap = kLookForTraffic;
  for (Rival& r : rivals_) {
    CarController* rival = r.car.get();
    if (!rival || !rival->game_object()->active_in_hierarchy()) continue;
    const Vec3 p = rival->transform()->position();
    const float at = r.at = Locate(circuit, p, r.at, r.near);
    float gap = at - here;
    if (gap < -0.5f * circuit.length()) gap += circuit.length();
    if (gap > 0.5f * circuit.length()) gap -= circuit.length();
    if (gap <= -kBeside || gap >= kLookForTraffic) continue;
    const engine::vehicle::RoutePoint rp = circuit.GetRoutePoint(at, r.point);
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), rp.direction));
    const float lateral = glm::dot(p - rp.position, right);
    const bool right_of_it = my_lateral >= lateral;
    // A truck stopped after its last lap waits for no one: it is driven round, or pushed
    // aside where it leaves no room, never followed.
    const bool parked = !rival->candrive;
    const bool alongside = std::abs(gap) < kBeside && std::abs(my_lateral - lateral) >= kSideBySide;
    if (alongside) {
      // Level with it: stay on this side, a clearance away; squeezed, fall in behind it.
      const float edge = lateral + (right_of_it ? kClearance : -kClearance);
      if (right_of_it)
        lo = std::max(lo, edge);
      else
        hi = std::min(hi, edge);
      if (!parked && gap > 0 && std::abs(edge) > kRoadHalfRoom &&
          std::abs(my_lateral - lateral) < kClearance)
        hold_speed = std::min(hold_speed, rival->CurrentSpeed());
    }
    if (gap <= 0 || gap >= nearest_gap) continue;
    if (std::abs(lateral - wanted) >= kClearance) continue;
    nearest_gap = gap;
    // Pass on the side with more road (on this truck's own side once level with it); stay
    // behind when neither has room.
    const float left = lateral - kClearance, right_side = lateral + kClearance;
    bool left_ok = left >= -kRoadHalfRoom, right_ok = right_side <= kRoadHalfRoom;
    if (alongside && right_of_it) left_ok = false;
    if (alongside && !right_of_it) right_ok = false;
    if (left_ok || right_ok) {
      const bool go_left = left_ok && (!right_ok || std::abs(left - offset_) < std::abs(right_side - offset_));
      target = go_left ? left : right_side;
    }
    // Until the side step has cleared it, do not drive into its tail.
    if (!parked && std::abs(lateral - offset_) < kClearance - 0.6f && gap < 14)
      hold_speed = std::min(hold_speed, rival->CurrentSpeed() + (gap - 8) * 1.5f);
  }
  // Squeezed by trucks alongside, the room they leave may lie off the road: the road's own
  // room bounds it, so the autopilot never leaves the road to keep its clearance.
  const float offset = lo <= hi ? math::Clamp(target, lo, hi) : 0.5f * (lo + hi);
  return math::Clamp(offset, -kRoadHalfRoom, kRoadHalfRoom);
}

void Autopilot::BeginFrame(engine::Engine& engine) {
  if (!enabled_) return;
  // The truck of the last frame while it still drives; a search when it stopped or is gone
  // (rivals that are gone read null and are skipped).
  CarUserControlmy* user = user_.get();
  if (!user || !user->is_active_and_enabled()) {
    // Engaged where no truck drives (another mode's scene, a menu), it looks again when the
    // number of objects changed, or a few times a second, not through every object each frame.
    const size_t made = engine.object_count();
    if (engine.time().real_time() < next_search_ && made == searched_made_) return;
    user = engine.FindObjectOfType<CarUserControlmy>();
    if (!user) next_search_ = engine.time().real_time() + kSearchEvery, searched_made_ = made;
  }
  CarController* car = user ? user->GetComponent<CarController>() : nullptr;
  WaypointProgressTracker* tracker = user ? user->GetComponent<WaypointProgressTracker>() : nullptr;
  engine::vehicle::WaypointCircuit* circuit = tracker ? tracker->circuit.get() : nullptr;
  if (!car || !circuit || circuit->length() <= 0) return;

  engine::Transform& t = *user->transform();
  const float speed = car->CurrentSpeed();
  if (user != user_) {
    Forget();
    user_ = user;
    for (CarController* c : engine.FindObjectsOfType<CarController>())
      if (c != car) rivals_.push_back(Rival{c, -1, {}, {}});
  }
  const float here = here_ = Locate(*circuit, t.position(), here_, near_);
  const engine::vehicle::RoutePoint at = circuit->GetRoutePoint(here, at_);
  const float my_lateral =
      glm::dot(t.position() - at.position, glm::normalize(glm::cross(Vec3(0, 1, 0), at.direction)));
  float hold_speed = 1e9f;
  const float wanted_offset = PassingOffset(*circuit, here, my_lateral, hold_speed);
  const float step = kSideStep * engine.time().delta_time();  // game time: still while paused
  offset_ += math::Clamp(wanted_offset - offset_, -step, step);
  // Aim a little further ahead the faster the truck goes.
  const float look = 9.0f + 0.35f * speed / 3.6f * 1.0f;
  engine::vehicle::RoutePoint aim = circuit->GetRoutePoint(here + look, aim_);
  Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), aim.direction));
  Vec3 target = aim.position + right * offset_;
  Vec3 local = t.InverseTransformPoint(target);
  float angle = std::atan2(local.x, local.z) * math::kRadToDeg;
  float steer = math::Clamp(angle / kFullLockDegrees, -1, 1);

  // The speed the road ahead allows: each bend's cornering speed from its curvature, raised
  // by the braking room left before it; the slowest of them is the target now.
  float wanted = car->MaxSpeed() / 3.6f;
  Vec3 prev_dir = at.direction;
  engine::vehicle::RouteCursor ahead = at_;
  size_t prev_at = ahead.sample;
  for (float d = kSample; d <= kPreview; d += kSample) {
    // No bend from here on can ask for less than the tightest one taken at the braking room
    // left before it, and that room only grows further on.
    const float room = std::max(d - kSample - 0.5f * speed / 3.6f, 0.0f);
    if (std::sqrt(kMinCornerSpeed * kMinCornerSpeed + 2 * kBrakeAccel * room) >= wanted) break;
    const Vec3 dir = circuit->GetRoutePoint(here + d, ahead).direction;
    const float curvature = TurnBetween(prev_at, prev_dir, dir) * math::kDegToRad / kSample;
    prev_dir = dir;
    prev_at = ahead.sample;
    if (curvature <= 1e-4f) continue;
    const float corner = std::max(std::sqrt(kCornerAccel / curvature), kMinCornerSpeed);
    wanted = std::min(wanted, std::sqrt(corner * corner + 2 * kBrakeAccel * room));
  }
  wanted = std::min(wanted * 3.6f, hold_speed);
  // Against the speed along the truck's heading: backing off (a negative wanted speed) ends
  // at that speed instead of running on backwards.
  const engine::physics::Rigidbody* body = user->GetComponent<engine::physics::Rigidbody>();
  const float forward_speed = body ? glm::dot(body->velocity(), t.forward()) * 3.6f : speed;
  float pedal = math::Clamp((wanted - forward_speed) * 0.15f, -1, 1);

  const float dt = engine.time().delta_time();
  if (reverse_left_ > 0) {
    reverse_left_ -= dt;
    pedal = -1;
    steer = -steer;
  } else if (pedal > 0.3f && std::abs(speed) < kStuckKph) {
    stuck_for_ += dt;
    if (stuck_for_ > kStuckSeconds) {
      reverse_left_ = kReverseSeconds;
      stuck_for_ = 0;
    }
  } else {
    stuck_for_ = 0;
  }

  VirtualInput& input = VirtualInput::Of(engine);
  input.HoldScriptAxis(kPedal, pedal);
  input.HoldScriptWheel(CarUserControlmy::kWheelName, steer);
  holding_ = &engine;
}

std::string Autopilot::CheckOptions(const std::vector<std::string>& options) const {
  if (options.empty()) return "";
  char* end = nullptr;
  const double v = std::strtod(options[0].c_str(), &end);
  if (options.size() > 1 || *end || options[0].empty() || v < -1 || v > 1)
    return "a LINE from -1 to 1";
  return "";
}

void Autopilot::Engage(const std::vector<std::string>& options) {
  set_line(options.empty() ? 0.0f : static_cast<float>(std::strtod(options[0].c_str(), nullptr)));
  set_enabled(true);
}

}  // namespace race
