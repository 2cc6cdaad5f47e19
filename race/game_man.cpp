/*
 * Runs one race from the countdown to the result. Start picks the player's truck, hands out the
 * lap count, resets the shared flags and schedules StartRace, which releases the trucks. From then
 * on Update keeps the clock, while FixedUpdate refreshes the gauges and ranks the trucks by
 * distance covered. Once `finished` is set the ranking freezes, and FixedUpdate settles the result
 * a single time through RaceFinished and RaceStatus, which write it to the preference store.
 * CallGameovermenu follows after a short delay and hands over to the menu.
 */
#include "race/game_man.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/system_services.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widget_helpers.h"
#include "engine/vehicle/engine_sound.h"
#include "race/waypoint_progress_tracker.h"
#include "state/career_totals.h"
#include "state/keys.h"
#include "state/saved_state.h"
#include "state/time_format.h"
#include "vehicles/car_ai_control.h"
#include "vehicles/car_controller.h"

using state::MenuFlags;
using state::RaceKey;
namespace key = state::key;
namespace race_key = state::race_key;

namespace {

WaypointProgressTracker* Tracker(engine::GameObject* truck) {
  return truck ? truck->GetComponent<WaypointProgressTracker>() : nullptr;
}

}  // namespace

// Invoke names StartRace and CallGameovermenu by the same strings that are registered here, so a
// rename has to be made in both places.
void Game_man::Reflect(engine::TypeBuilder<Game_man>& t) {
  t.Field("pcars", &Game_man::pcars);
  t.Field("aicars", &Game_man::aicars);
  t.Field("maincam", &Game_man::maincam);
  t.Field("multycam", &Game_man::multycam);
  t.Field("speedui", &Game_man::speedui);
  t.Field("revstext", &Game_man::revstext);
  t.Field("positionui", &Game_man::positionui);
  t.Field("lapsui", &Game_man::lapsui);
  t.Field("racetimeui", &Game_man::racetimeui);
  t.Field("tachometer", &Game_man::tachometer);
  t.Field("startdelaytime", &Game_man::startdelaytime);
  t.Field("trafficREDlight", &Game_man::trafficREDlight);
  t.Field("trafficYELLOWlight", &Game_man::trafficYELLOWlight);
  t.Field("trafficGREENlight", &Game_man::trafficGREENlight);
  t.Field("hud", &Game_man::hud);
  t.Field("level_objects", &Game_man::level_objects);
  t.Field("zelk_canv", &Game_man::zelk_canv);
  t.Field("cartiltcntl", &Game_man::cartiltcntl);
  t.Field("canvasui", &Game_man::canvasui);
  t.Field("speedunitui", &Game_man::speedunitui);
  t.Static("finished", &Game_man::finished);
  t.Static("currracetime", &Game_man::currracetime);
  t.Static("currentposition", &Game_man::currentposition);
  t.Static("paused", &Game_man::paused);
  t.Static("racewin", &Game_man::racewin);
  t.Static("racestart", &Game_man::racestart);
  t.Property("pcar", &Game_man::pcar);
  t.Property("multycamactive", &Game_man::multycamactive);
  t.Property("laps", &Game_man::laps);
  t.Property("pcarpos", &Game_man::pcarpos);
  t.Property("totalcars", &Game_man::totalcars);
  t.Property("ahead", &Game_man::ahead);
  t.Property("racefinishedftime", &Game_man::racefinishedftime);
  t.Property("racestarttime", &Game_man::racestarttime);
  t.Property("racetime", &Game_man::racetime);
  t.Property("CurrentPosition", &Game_man::CurrentPosition);
  t.Property("Allcars", &Game_man::Allcars);
  t.Operation("AicarsConfig", &Game_man::AicarsConfig);
  t.Operation("StartRace", &Game_man::StartRace);
  t.Operation("RaceFinished", &Game_man::RaceFinished);
  t.Operation("RaceStatus", &Game_man::RaceStatus);
  t.Operation("CallGameovermenu", &Game_man::CallGameovermenu);
  t.Operation("Pausebut", &Game_man::Pausebut);
  t.Operation("Resumegame", &Game_man::Resumegame);
  t.Operation("Hideall", &Game_man::Hideall);
  t.Operation("ActivateHUD", &Game_man::ActivateHUD);
  t.Operation("ChangeCam", &Game_man::ChangeCam);
  t.Operation("OnRestart", &Game_man::OnRestart);
}

// ---- Start-up ------------------------------------------------------------------------------

void Game_man::SetLights(bool red, bool yellow, bool green) {
  engine::ui::SetActive(trafficREDlight.get(), red);
  engine::ui::SetActive(trafficYELLOWlight.get(), yellow);
  engine::ui::SetActive(trafficGREENlight.get(), green);
}

// The order matters: the cameras, the lap message and the controller lookup all need pcar, and
// AicarsConfig passes on `laps`, so both are settled before they are used.
void Game_man::Start() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  engine::platform::KeepScreenAwake(true);
  int selected = prefs.GetInt(key::kSelectedTruckId);
  engine::log::Info("selectedtruckid = " + std::to_string(selected));
  if (selected < 1 || selected > static_cast<int>(pcars.size())) {
    // Only a race scene started on its own (no menu has stored a choice) gets here.
    engine::log::Error("selectedtruckid " + std::to_string(selected) +
                       " names no truck of this race; truck 1 drives");
    selected = 1;
  }
  // Only the exact text "mile/h" selects miles; any other stored text means KM/H.
  speedinmiles = prefs.GetString(key::kSpeedometerType) == "mile/h";
  engine::ui::SetLabel(speedunitui.get(), speedinmiles ? "MPH" : "KM/H");
  // Truck ids count from 1: with four trucks, id 4 picks pcars[3]. The test for an empty list is
  // still needed, because the fallback above sets id 1 even when there is no truck at all.
  if (!pcars.empty()) pcar = pcars[selected - 1];
  engine::ui::SetActive(pcar.get(), true);
  // The object that takes the target sits two levels above multycam. Without a parent or
  // grandparent the message is skipped.
  if (multycam && pcar) {
    engine::Transform* p = multycam->transform().parent();
    engine::Transform* rig = p ? p->parent() : nullptr;
    if (rig) engine().SendMessage(rig->game_object(), "SetTargetObj", engine::Value(pcar.get()));
  }
  // Parented to the truck, the camera travels with it and needs no follow code here.
  if (maincam && pcar) maincam->transform().SetParent(&pcar->transform());
  laps = prefs.GetInt(RaceKey(MenuFlags::currentraceid, race_key::kLaps));
  pcarcntl = pcar ? pcar->GetComponent<CarController>() : nullptr;
  engine().SendMessage(pcar.get(), "Setlaps", engine::Value(laps));
  AicarsConfig();
  // The player is counted as last until the first ranking: five opponents give 6 of 6.
  pcarpos = totalcars = static_cast<int>(aicars.size()) + 1;
  Invoke("StartRace", startdelaytime);
  SetLights(true, false, false);
  // These flags are static and outlive the component, so without the reset a new race would begin
  // with the last one's result.
  finished = false;
  currracetime = 0;
  currentposition = 0;
  racestart = false;
  paused = false;
  engine::audio::SetPaused(false);
}

// Opponents get stronger in bands of five races: race 7 gives torque 4000 and top speed 120, and
// races from 16 on share the last band. A race id below 1 gives zero for both.
void Game_man::AiStrength(int race, float& torque, float& top_speed) {
  if (race < 1) {
    torque = top_speed = 0;
  } else if (race <= 5) {
    torque = 3500, top_speed = 110;
  } else if (race <= 10) {
    torque = 4000, top_speed = 120;
  } else if (race <= 15) {
    torque = 4500, top_speed = 130;
  } else {
    torque = 5000, top_speed = 150;
  }
}

void Game_man::AicarsConfig() {
  float base = 0, top = 0;
  AiStrength(MenuFlags::currentraceid, base, top);
  for (size_t i = 0; i < aicars.size(); ++i) {
    engine::GameObject* ai = aicars[i].get();
    if (!ai) continue;
    if (auto* car = ai->GetComponent<CarController>()) {
      // Each later place in the list pulls a little harder: in race 7 the third opponent (i = 2)
      // gets 4000 + 100 = 4100. The top speed is the same for the whole field, and an empty slot
      // still uses up its index.
      car->m_FullTorqueOverAllWheels = base + 50.0f * static_cast<float>(i);
      car->m_Topspeed = top;
    }
    engine().SendMessage(ai, "Setlaps", engine::Value(laps));
  }
}

// Runs when the delay set in Start is over. Opponents and player are released in the same call, so
// neither side gets a head start.
void Game_man::StartRace() {
  for (const auto& ai : aicars)
    if (auto* driver = ai ? ai->GetComponent<CarAIControl>() : nullptr) driver->m_Driving = true;
  if (pcarcntl) pcarcntl->candrive = true;
  SetLights(false, false, true);
  // RaceFinished subtracts this stamp, which keeps the countdown out of the stored race time.
  racestarttime = static_cast<float>(engine().time().scene_time());
  racestart = true;
}

// ---- Standings and display -----------------------------------------------------------------

void Game_man::Update() {
  if (!racestart || finished) return;
  // Scene time includes the countdown, so the delay is taken off: at 79.5 s with a delay of 4 the
  // clock stands at 75.5 and reads "1 : 15". Seconds are not padded, so 65 reads "1 : 5".
  float t = static_cast<float>(engine().time().scene_time()) - startdelaytime;
  int n = state::TruncateToInt(t);
  // The text is built only when the whole second changes, not every frame.
  if (shown_clock_.Changed(n))
    engine::ui::SetLabel(racetimeui.get(), "Time   " + std::to_string(n / 60) + " : " +
                                               std::to_string(n % 60) + " ");
  currracetime = t;
}

// Speed for the display, in the unit the player chose. The truck reports in its own unit, so the
// value is converted only when the two differ; without a controller it is 0.
float Game_man::DisplaySpeed() const {
  if (!pcarcntl) return 0.0f;
  const float speed = pcarcntl->CurrentSpeed();
  const bool truck_in_miles = pcarcntl->m_SpeedType == SpeedType::MPH;
  if (speedinmiles == truck_in_miles) return speed;
  return speedinmiles ? speed * CarController::kMphFactor / CarController::kKphFactor
                      : speed * CarController::kKphFactor / CarController::kMphFactor;
}

WaypointProgressTracker* Game_man::AiTracker(size_t i) {
  // A change in the number of opponents drops the whole cache, which keeps the index below within
  // bounds.
  if (ai_trackers_.size() != aicars.size()) ai_trackers_.assign(aicars.size(), nullptr);
  engine::GameObject* truck = aicars[i].get();
  WaypointProgressTracker* tracker = ai_trackers_[i].get();
  // An entry is looked up again when it is gone or belongs to a truck that no longer holds this
  // slot. A truck without a tracker is therefore searched on each call.
  if (!tracker || tracker->game_object() != truck) ai_trackers_[i] = tracker = Tracker(truck);
  return tracker;
}

void Game_man::FixedUpdate() {
  float speed = DisplaySpeed();
  float revs = pcarcntl ? pcarcntl->Revs : 0.0f;
  if (const int shown = state::TruncateToInt(speed); shown_speed_.Changed(shown))
    engine::ui::SetLabel(speedui.get(), std::to_string(shown));
  // Revs are a fraction here, scaled for the display: 0.5 shows as 5000.
  if (const int shown = state::TruncateToInt(revs * 10000); shown_revs_.Changed(shown))
    engine::ui::SetLabel(revstext.get(), std::to_string(shown));
  if (tachometer) {
    // The needle swings from 110 degrees at rest to -75 at full revs, so 0.5 puts it at 17.5. The
    // clamp keeps it on the dial; the number above is not clamped.
    float r = engine::math::Clamp01(revs);
    tachometer->set_rotation(engine::math::EulerDegrees({0, 0, 110 + (-75 - 110) * r}));
  }
  if (!finished) {
    ahead = 0;
    WaypointProgressTracker* mine = Tracker(pcar.get());
    float mine_dist = mine ? mine->ProgDis() : 0.0f;
    for (size_t i = 0; i < aicars.size(); ++i) {
      WaypointProgressTracker* theirs = AiTracker(i);
      // `ahead` counts the opponents the player has passed. The comparison is strict, so a tie
      // goes to the opponent, and a truck without a tracker counts as having covered no distance.
      if (mine_dist > (theirs ? theirs->ProgDis() : 0.0f)) ++ahead;
    }
    // With six trucks and four of them behind the player, 6 - 4 gives position 2.
    pcarpos = totalcars - ahead;
    currentposition = pcarpos;
    // Both numbers are compared, so a change in either redraws the label.
    if (shown_position_.Changed(pcarpos, totalcars))
      engine::ui::SetLabel(positionui.get(), "Position   " + std::to_string(pcarpos) + " / " +
                                                 std::to_string(totalcars));
    const int lap = state::TruncateToInt(mine ? mine->Curlap() : 0.0f);
    if (shown_lap_.Changed(lap, laps))
      engine::ui::SetLabel(lapsui.get(),
                           "Lap   " + std::to_string(lap) + " / " + std::to_string(laps));
  } else if (racefinishedftime) {
    // The ranking no longer runs once `finished` is set, so pcarpos still holds the last place
    // worked out before the finish.
    racewin = pcarpos == 1;
    RaceFinished();
    // Cleared so that the next physics step does not settle the race again and pay the reward
    // twice.
    racefinishedftime = false;
  }
}

// ---- Result ----------------------------------------------------------------------------------

void Game_man::RaceFinished() {
  // Must come before RaceStatus, which stores this time and judges the medal by it.
  racetime = static_cast<float>(engine().time().scene_time()) - racestarttime;
  RaceStatus();
  // Stops the clock in Update and keeps a focus change from pausing a race that is over.
  racestart = false;
  Invoke("CallGameovermenu", 1.5f);
}

void Game_man::RaceStatus() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  const int r = MenuFlags::currentraceid;
  prefs.SetFloat(key::kRaceTime, racetime);
  if (racetime < prefs.GetFloat(RaceKey(r, race_key::kBestTime)))
    prefs.SetFloat(RaceKey(r, race_key::kBestTime), racetime);

  // Times count for a medal when they lie within the same whole second as the medal time.
  const int t = state::TruncateToInt(racetime);
  // The times are cut to whole seconds before they are compared. With medal times of 90, 80, 70
  // and 60, a run of 70.9 s counts as 70: not slower than gold but slower than platinum, so step
  // is 4, gold.
  const int b = state::TruncateToInt(prefs.GetFloat(RaceKey(r, race_key::kBronze)));
  const int s = state::TruncateToInt(prefs.GetFloat(RaceKey(r, race_key::kSilver)));
  const int g = state::TruncateToInt(prefs.GetFloat(RaceKey(r, race_key::kGold)));
  const int p = state::TruncateToInt(prefs.GetFloat(RaceKey(r, race_key::kPlatinum)));
  int step;  // medal number, 1 no medal .. 5 platinum; 0 for a lost race
  // The tests go from the slowest medal time to the fastest and rely on the stored times falling
  // in that order.
  if (!racewin)
    step = 0;
  else if (t > b)
    step = 1;
  else if (t > s)
    step = 2;
  else if (t > g)
    step = 3;
  else if (t > p)
    step = 4;
  else
    step = 5;
  // A lost race is stored as "no medal", like a win slower than bronze. Only `step` tells them
  // apart, and the rewards below use it: the slow win still pays, the loss pays nothing.
  const int medal_id = step == 0 ? 1 : step;
  prefs.SetString(RaceKey(r, race_key::kCurrentMedal), std::string(state::MedalName(medal_id)));
  prefs.SetInt(RaceKey(r, race_key::kCurrentMedalId), medal_id);
  // Silver (step 3) in race 3 earns 3 * (30 + 100) = 390 money and 3 * 10 * 3 = 90 XP.
  prefs.SetInt(key::kMoneyEarned, step == 0 ? 0 : step * (10 * r + 100));
  prefs.SetInt(key::kDriverXp, step == 0 ? 0 : step * 10 * r);

  // The totals read back the rewards stored just above, so those writes have to come first.
  prefs.SetInt(key::kTotalMoney, state::AddToTotal(key::kTotalMoney, prefs.GetInt(key::kTotalMoney),
                                                  prefs.GetInt(key::kMoneyEarned)));
  prefs.SetInt(key::kTotalDriverXp,
               state::AddToTotal(key::kTotalDriverXp, prefs.GetInt(key::kTotalDriverXp),
                                 prefs.GetInt(key::kDriverXp)));
  // The race's best medal only moves up: silver (3) after an earlier gold (4) leaves 4 stored.
  if (prefs.GetInt(RaceKey(r, race_key::kCurrentMedalId)) >
      prefs.GetInt(RaceKey(r, race_key::kMedalId)))
    prefs.SetInt(RaceKey(r, race_key::kMedalId),
                 prefs.GetInt(RaceKey(r, race_key::kCurrentMedalId)));
}

// ---- Pause, cameras, hand-over -------------------------------------------------------------

void Game_man::SetEngineSounds(bool on) {
  auto set = [on](engine::GameObject* truck) {
    if (!truck) return;
    if (auto* sound = truck->GetComponent<engine::vehicle::EngineSound>()) sound->set_enabled(on);
  };
  for (const auto& ai : aicars) set(ai.get());
  set(pcar.get());
}

void Game_man::Pausebut() {
  engine().SendMessageTo("menuman", "PauseGame");
  SetEngineSounds(false);
  // Only the camera in use is switched off. multycamactive stays as it is, so Resumegame brings
  // the same one back.
  engine::ui::SetActive((multycamactive ? multycam : maincam).get(), false);
  // The pause screen shows the race's status itself; the race display's clock and buttons
  // would only sit under its money and XP labels.
  engine::ui::SetActive(canvasui.get(), false);
}

// Gaining and losing focus are treated alike, since the argument is not read. The countdown, a
// finished race and one already paused are left alone.
void Game_man::OnApplicationFocus(bool) {
  if (racestart && !finished && !paused) Pausebut();
}

// Undoes the sound, camera and canvas changes of Pausebut; it sends the menu no message.
void Game_man::Resumegame() {
  SetEngineSounds(true);
  engine::ui::SetActive((multycamactive ? multycam : maincam).get(), true);
  engine::ui::SetActive(canvasui.get(), true);
}

// One camera goes off before the other comes on, so the two are not active together, and the flag
// records the choice for pausing and resuming.
void Game_man::ChangeCam() {
  if (multycamactive) {
    engine::ui::SetActive(multycam.get(), false);
    engine::ui::SetActive(maincam.get(), true);
    multycamactive = false;
  } else {
    engine::ui::SetActive(maincam.get(), false);
    engine::ui::SetActive(multycam.get(), true);
    multycamactive = true;
  }
}

void Game_man::ActivateHUD() {
  engine::ui::SetActive(hud.get(), true);
}

// Reached through the delayed call in RaceFinished. Both messages go out before Hideall switches
// the race's objects off.
void Game_man::CallGameovermenu() {
  engine().SendMessageTo("AdmobMan", "Showadsnow");
  engine().SendMessageTo("menuman", "Gameovermenu");
  Hideall();
}

void Game_man::Hideall() {
  // Leaving the race (restart, or the menu from the pause screen): nothing the race scheduled
  // may run after it, neither the start at the green light nor the game-over hand-over.
  CancelInvoke();
  StopAllRoutines();
  for (const auto& ai : aicars) engine::ui::SetActive(ai.get(), false);
  engine::ui::SetActive(pcar.get(), false);
  engine::ui::SetActive(level_objects.get(), false);
  engine::ui::SetActive(zelk_canv.get(), false);
  engine::ui::SetActive(canvasui.get(), false);
  engine::ui::SetActive(cartiltcntl.get(), false);
}

// Clears only this flag; Start resets the rest of the shared race state.
void Game_man::OnRestart() { finished = false; }
