// Game_man: the race manager on "game_man" in every race scene. At start-up it puts the
// selected truck on the grid, points the cameras at it, gives every truck the race's laps,
// sets the opponents' strength from the race number and starts the countdown; at the green
// light it lets everybody drive. During the race it keeps the standings and the race display,
// at the finish it takes the result once and pays the rewards, and it handles pause, the
// camera change and the hand-over to the menus.
//
// Its class-level race flags (state/race_flags.h) outlive every scene and carry a race's progress
// and outcome to the pause and game-over screens; every launch starts them at zero / false. Main
// thread only.
#pragma once

#include <vector>

#include "engine/core/registry.h"
#include "state/race_flags.h"

class CarController;
class WaypointProgressTracker;

class Game_man : public engine::Component, public state::RaceFlags {
  ENGINE_COMPONENT(Game_man)
 public:
  using Object = engine::Ref<engine::GameObject>;

  // Settings.
  std::vector<Object> pcars;  // one per catalogue truck, in catalogue order
  std::vector<Object> aicars;
  Object maincam = nullptr;   // on-board camera
  Object multycam = nullptr;  // chase camera; two levels above it is the chase-camera rig
  Object speedui = nullptr;
  Object revstext = nullptr;
  Object positionui = nullptr;
  Object lapsui = nullptr;
  Object racetimeui = nullptr;
  engine::Ref<engine::Transform> tachometer;
  float startdelaytime = 3;
  Object trafficREDlight = nullptr;
  Object trafficYELLOWlight = nullptr;
  Object trafficGREENlight = nullptr;
  Object hud = nullptr;
  Object level_objects = nullptr;
  Object zelk_canv = nullptr;
  Object cartiltcntl = nullptr;
  Object canvasui = nullptr;
  Object speedunitui = nullptr;  // the caption under the speed: the unit chosen in the settings

  // Run-time state.
  Object pcar = nullptr;
  engine::Ref<CarController> pcarcntl;
  bool multycamactive = true;
  int laps = 1;
  int pcarpos = 0;
  int totalcars = 1;
  int ahead = 0;
  bool racefinishedftime = true;
  float racestarttime = 0;
  float racetime = 0;
  // The speed display's unit ("speedometer_type": "km/h" or "mile/h") against the truck's own.
  bool speedinmiles = false;
  // The truck's speed in the display's unit (the drive model keeps its own unit).
  float DisplaySpeed() const;

  void AicarsConfig();
  void RaceFinished();
  void RaceStatus();
  void CallGameovermenu();
  void Pausebut();
  void Resumegame();
  void Hideall();
  void ActivateHUD();
  void ChangeCam();
  void OnRestart();
  int CurrentPosition() const { return pcarpos; }
  int Allcars() const { return totalcars; }

  // Base torque and top speed of the opponents for a race number.
  static void AiStrength(int race, float& torque, float& top_speed);

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnApplicationFocus(bool has_focus) override;

 private:
  // A label made from whole numbers is formatted again only when they change: the text it
  // holds is always the one they give, without building strings every fixed step.
  struct ShownNumbers {
    int a = -2147483647 - 1, b = a;
    bool Changed(int x, int y = 0) {
      if (x == a && y == b) return false;
      a = x, b = y;
      return true;
    }
  };
  ShownNumbers shown_speed_, shown_revs_, shown_position_, shown_lap_, shown_clock_;
  // The lap tracker of aicars[i], looked up once and kept while it is on that truck (a
  // component added later never comes before it on its object).
  WaypointProgressTracker* AiTracker(size_t i);
  std::vector<engine::Ref<WaypointProgressTracker>> ai_trackers_;

  void StartRace();
  void SetLights(bool red, bool yellow, bool green);
  void SetEngineSounds(bool on);
};
