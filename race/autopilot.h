// Autopilot: a bot that plays the player's truck through the player's own inputs — the pedal
// axis "Vertical" and the steering wheel "SteeringWheel0", as a player's thumbs would —
// never by calling the drive model itself, so end-to-end runs exercise the real input path.
//
// Each frame it finds the active player truck (the one with CarUserControlmy), looks ahead
// along the truck's circuit, steers for a point on the racing line shifted across the road by
// `line` (-1 left edge .. +1 right edge) and sets the pedal for the speed the bend ahead
// allows. `--autopilot` and the script command "autopilot on [LINE]" / "autopilot off"
// switch it. Main thread only.
#pragma once

#include "engine/core/engine.h"

namespace engine::automation {
class ScriptRunner;
}

namespace race {

class Autopilot : public engine::EngineSystem {
 public:
  // Metres of lateral offset at line = +-1 (within a 12 m road, trucks 2.5 m wide).
  static constexpr float kHalfLine = 3.5f;

  void set_enabled(bool on);
  bool enabled() const { return enabled_; }
  void set_line(float line);
  float line() const { return line_; }

  void BeginFrame(engine::Engine& engine) override;

 private:
  bool enabled_ = false;
  float line_ = 0;
};

// Adds "autopilot on [LINE]" and "autopilot off" to a script runner.
void AddAutopilotCommands(engine::automation::ScriptRunner& runner, Autopilot& autopilot);

}  // namespace race
