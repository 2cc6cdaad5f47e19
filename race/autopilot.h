// Autopilot: a bot that plays the player's truck through the player's own inputs — the pedal
// axis "Vertical" and the steering wheel "SteeringWheel0", as a player's thumbs would —
// never by calling the drive model itself, so end-to-end runs exercise the real input path.
//
// Each frame it finds the active player truck (the one with CarUserControlmy), looks ahead
// along the truck's circuit, steers for a point on the racing line shifted across the road by
// `line` (-1 left edge .. +1 right edge) and sets the pedal for the speed the bends ahead
// allow. A slower truck ahead on its line makes it pull out and pass on the roomier side,
// or hold back behind it when neither side has room; it never leans on a truck alongside,
// nor leaves the road to keep clear of one.
// Caught on a barrier, it backs off and
// drives on. `--autopilot` and the script command "autopilot on [LINE]" / "autopilot off"
// (engine/automation/autopilot.h) switch it. Main thread only.
#pragma once

#include <array>
#include <vector>

#include "engine/automation/autopilot.h"
#include "engine/core/engine.h"
#include "engine/vehicle/waypoint_circuit.h"

class CarController;
class CarUserControlmy;

namespace race {

class Autopilot : public engine::EngineSystem, public engine::automation::Pilot {
 public:
  // Metres of lateral offset at line = +-1 (within a 12 m road, trucks 2.5 m wide).
  static constexpr float kHalfLine = 3.5f;

  void set_enabled(bool on);
  bool enabled() const { return enabled_; }
  void set_line(float line);
  float line() const { return line_; }

  void BeginFrame(engine::Engine& engine) override;

  // Pilot: options are nothing or one LINE from -1 to 1.
  std::string CheckOptions(const std::vector<std::string>& options) const override;
  void Engage(const std::vector<std::string>& options) override;
  void Disengage() override { set_enabled(false); }

 private:
  // Another truck of the race and where it was last frame.
  struct Rival {
    engine::Ref<CarController> car;
    float at = -1;                             // along the route (-1: unknown)
    engine::vehicle::RouteCursor near, point;  // its last lookups (see RouteCursor)
  };
  // The turn (degrees) between two directions of the route, kept from an earlier frame when
  // the same two come up again: the look-ahead reads the same bends frame after frame.
  struct Turn {
    engine::Vec3 from{0}, to{0};
    float degrees = 0;
    bool known = false;
  };
  // Drops the trucks found so far.
  void Forget() {
    rivals_.clear();
    user_.reset();
    here_ = -1;
  }
  // Where along `circuit` a truck at `p` is, searched near `last` (< 0: the whole lap).
  static float Locate(const engine::vehicle::WaypointCircuit& circuit, const engine::Vec3& p,
                      float last, engine::vehicle::RouteCursor& cursor);
  // math::Angle(from, to), `from` the direction read at route sample `at` (RouteCursor).
  float TurnBetween(size_t at, const engine::Vec3& from, const engine::Vec3& to);
  // The lateral offset (m) to drive at now: `line` unless a truck ahead is in the way or one
  // alongside leaves less room; `my_lateral` is where the truck is, metres right of the route.
  float PassingOffset(const engine::vehicle::WaypointCircuit& circuit, float here,
                      float my_lateral, float& hold_speed);

  bool enabled_ = false;
  engine::Engine* holding_ = nullptr;  // whose script pedal and wheel it holds
  float line_ = 0;
  float offset_ = 0;  // metres right of the centre line, eased towards the wanted one
  float stuck_for_ = 0;     // seconds on the throttle without moving
  float reverse_left_ = 0;  // seconds of backing off still to go
  engine::Ref<CarUserControlmy> user_;              // the truck driven; null once destroyed
  std::vector<Rival> rivals_;                       // every other truck of the race scene
  float here_ = -1;                     // where the player's truck was last frame (-1: unknown)
  // The player's truck's last lookups: where it is, its point there, its aim, and the
  // look-ahead's first step.
  engine::vehicle::RouteCursor near_, at_, aim_;
  static constexpr size_t kTurns = 128;         // more segments than kPreview of road holds
  std::array<Turn, kTurns> turns_;              // by the route sample turned from
  static constexpr double kSearchEvery = 0.25;  // real seconds between searches for a truck
  double next_search_ = 0;              // real time of the next search while none was found
  size_t searched_made_ = 0;            // objects of the engine at the last fruitless search
};

}  // namespace race
