#include "race/autopilot.h"

#include <cmath>
#include <cstdlib>

#include "engine/automation/script_runner.h"
#include "engine/input/virtual_input.h"
#include "race/waypoint_progress_tracker.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_user_control.h"

namespace race {

using engine::Vec3;
using engine::input::VirtualInput;
namespace math = engine::math;

namespace {
constexpr const char* kPedal = "Vertical";
constexpr float kCornerSpeedKph = 38;   // what the tightest bends allow
constexpr float kFullLockDegrees = 22;  // aim angle that asks for the full wheel
}  // namespace

void Autopilot::set_enabled(bool on) {
  if (enabled_ && !on) {
    VirtualInput::ReleaseScriptAxis(kPedal);
    VirtualInput::ReleaseScriptWheel(CarUserControlmy::kWheelName);
  }
  enabled_ = on;
}

void Autopilot::set_line(float line) { line_ = math::Clamp(line, -1, 1); }

void Autopilot::BeginFrame(engine::Engine& engine) {
  if (!enabled_) return;
  CarUserControlmy* user = engine.FindObjectOfType<CarUserControlmy>();
  CarController* car = user ? user->GetComponent<CarController>() : nullptr;
  WaypointProgressTracker* tracker = user ? user->GetComponent<WaypointProgressTracker>() : nullptr;
  engine::vehicle::WaypointCircuit* circuit = tracker ? tracker->circuit : nullptr;
  if (!car || !circuit || circuit->length() <= 0) return;

  engine::Transform& t = *user->transform();
  const float speed = car->CurrentSpeed();
  const float here = circuit->NearestDistance(t.position());
  // Aim a little further ahead the faster the truck goes.
  const float look = 9.0f + 0.35f * speed / 3.6f * 1.0f;
  engine::vehicle::RoutePoint aim = circuit->GetRoutePoint(here + look);
  Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), aim.direction));
  Vec3 target = aim.position + right * (line_ * kHalfLine);
  Vec3 local = t.InverseTransformPoint(target);
  float angle = std::atan2(local.x, local.z) * math::kRadToDeg;
  float steer = math::Clamp(angle / kFullLockDegrees, -1, 1);

  // The bend ahead: the largest change of heading over the next stretch of road.
  const Vec3 now_dir = circuit->GetRoutePoint(here).direction;
  float bend = 0;
  for (float d = 10; d <= 90; d += 10)
    bend = std::max(bend, math::Angle(now_dir, circuit->GetRoutePoint(here + d).direction));
  float wanted = math::Lerp(car->MaxSpeed(), kCornerSpeedKph, bend / 70.0f);
  float pedal = math::Clamp((wanted - speed) * 0.15f, -1, 1);

  VirtualInput::HoldScriptAxis(kPedal, pedal);
  VirtualInput::HoldScriptWheel(CarUserControlmy::kWheelName, steer);
}

void AddAutopilotCommands(engine::automation::ScriptRunner& runner, Autopilot& autopilot) {
  runner.AddAction({"autopilot", 1, 2,
                    [](const engine::automation::ScriptCommand& c) -> std::string {
                      if (c.arg(0) == "off") return c.args.size() == 1 ? "" : "no LINE after off";
                      if (c.arg(0) != "on") return "on [LINE] or off";
                      if (c.args.size() == 2) {
                        char* end = nullptr;
                        double v = std::strtod(c.arg(1).c_str(), &end);
                        if (*end || v < -1 || v > 1) return "a LINE from -1 to 1";
                      }
                      return "";
                    },
                    [&autopilot](engine::automation::ScriptRunner&,
                                 const engine::automation::ScriptCommand& c) {
                      if (c.arg(0) == "off") {
                        autopilot.set_enabled(false);
                        return;
                      }
                      autopilot.set_line(
                          c.args.size() == 2 ? static_cast<float>(std::strtod(c.arg(1).c_str(), nullptr))
                                             : 0.0f);
                      autopilot.set_enabled(true);
                    }});
}

}  // namespace race
