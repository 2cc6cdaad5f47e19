// Game_man: the race manager on "game_man" in every race scene.
//
// Its class-level race flags outlive every scene and carry a race's progress and outcome to
// the pause and game-over screens; every launch starts them at zero / false.
#pragma once

#include "engine/core/registry.h"

class Game_man : public engine::Component {
  ENGINE_COMPONENT(Game_man)
 public:
  // The player's truck has run all its laps and has been stopped.
  static bool finished;
  // The running race time of the race under way, seconds.
  static float currracetime;
  // The player's current place, 1 = leading.
  static int currentposition;
  // The pause screen is up and game time stands still.
  static bool paused;
  // The player finished the last finished race first.
  static bool racewin;
  // From the green start light until the result has been taken.
  static bool racestart;
};
