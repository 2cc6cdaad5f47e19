/*
 * Makes the race components known to the engine by adding each class to the one global registry
 * when RegisterComponents is called.
 */
#include "race/register.h"

#include "race/game_man.h"
#include "race/controls_help.h"
#include "race/truck_recovery.h"
#include "race/waypoint_progress_tracker.h"

namespace race {

void RegisterComponents() {
  engine::Registry::Global().Add<Game_man>();
  engine::Registry::Global().Add<WaypointProgressTracker>();
  engine::Registry::Global().Add<TruckRecovery>();
  engine::Registry::Global().Add<ControlsHelp>();
}

}  // namespace race
