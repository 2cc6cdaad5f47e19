// The shared race flags: the process-wide values through which the race manager and the menu
// controller talk without holding references to each other. They live here, below both, and
// reach the game as class-level members of the two classes: `Game_man` derives from
// `RaceFlags` and `Menuman` from `MenuFlags`, so `Game_man::finished` and
// `Menuman::currentraceid` name them; code on the other side reads them through these structs.
// Not persisted: every launch starts them afresh. Main thread only.
#pragma once

namespace state {

struct RaceFlags {
  // The player's truck has run all its laps and has been stopped.
  static inline bool finished = false;
  // The running race time of the race under way, seconds.
  static inline float currracetime = 0.0f;
  // The player's current place, 1 = leading.
  static inline int currentposition = 0;
  // The pause screen is up and game time stands still.
  static inline bool paused = false;
  // The player finished the last finished race first.
  static inline bool racewin = false;
  // From the green start light until the result has been taken.
  static inline bool racestart = false;
};

struct MenuFlags {
  // The race chosen in race selection, from 1; starts at 1 with every launch.
  static inline int currentraceid = 1;
};

}  // namespace state
