#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_components.h"
#include "menus/menuman.h"
#include "race/game_man.h"
#include "race/register.h"
#include "race/waypoint_progress_tracker.h"
#include "vehicles/car_ai_control.h"
#include "vehicles/car_controller.h"
#include "vehicles/register.h"

namespace {

// Counts the messages the race manager sends to the menus.
class MenuProbe : public engine::Component {
  ENGINE_COMPONENT(MenuProbe)
 public:
  int pauses = 0, gameovers = 0;
  // Besides counting, this puts the game into the paused state: the flag is set and game time
  // stands still. The focus test relies on that to show that a second loss of focus sends no
  // further pause.
  void PauseGame() {
    ++pauses;
    Game_man::paused = true;
    engine().time().set_time_scale(0);
  }
  void Gameovermenu() { ++gameovers; }
};
// Registers the two methods under the names by which messages address them, so the counters can
// move without the sender knowing this class.
void MenuProbe::Reflect(engine::TypeBuilder<MenuProbe>& t) {
  t.Operation("PauseGame", &MenuProbe::PauseGame);
  t.Operation("Gameovermenu", &MenuProbe::Gameovermenu);
}

// Sets up race 12 over 3 laps with three player trucks and four AI trucks. Derived fixtures change
// the start-up by setting selected_truck in their constructor, which runs before SetUp.
class RaceManager : public ::testing::Test {
 protected:
  void SetUp() override {
    vehicles::RegisterComponents();
    race::RegisterComponents();
    engine::ui::RegisterComponents();
    engine::Registry::Global().Add<MenuProbe>();
    // Silences the console only; the log capture that CaptureContains searches keeps working.
    engine::log::SetStderrEnabled(false);
    engine.AddSystem(&store);
    // The race number becomes part of the preference keys, so the lap count below has to be stored
    // under race_no12 for this race to find it.
    Menuman::currentraceid = 12;
    if (selected_truck) store.SetInt("selectedtruckid", selected_truck);
    store.SetInt("race_no12laps", 3);
    menu = engine.CreateObject("menuman")->AddComponent<MenuProbe>();
    // Created detached so that the trucks, cameras, labels and lights can all be assigned before
    // Activate starts the component.
    gm_object = engine.CreateDetached("game_man", nullptr, nullptr);
    gm = gm_object->AddComponent<Game_man>();
    for (int i = 0; i < 3; ++i) {
      engine::GameObject* p = Truck("player_" + std::to_string(i + 1), false);
      // All player trucks begin switched off, so an active one in a test shows that the manager
      // chose it.
      p->SetActive(false);
      gm->pcars.push_back(p);
    }
    for (int i = 0; i < 4; ++i) gm->aicars.push_back(Truck("ai_" + std::to_string(i + 1), true));
    engine::GameObject* rig = engine.CreateObject("rig");
    engine::GameObject* pivot = engine.CreateObject("pivot", rig);
    gm->multycam = engine.CreateObject("chase", pivot);
    gm->maincam = engine.CreateObject("onboard");
    gm->maincam->SetActive(false);
    gm->racetimeui = Label("clock");
    gm->positionui = Label("position");
    gm->lapsui = Label("lap");
    gm->revstext = Label("revs");
    gm->speedui = Label("speed");
    gm->trafficREDlight = engine.CreateObject("red");
    gm->trafficYELLOWlight = engine.CreateObject("yellow");
    gm->trafficGREENlight = engine.CreateObject("green");
    gm->tachometer = &engine.CreateObject("needle")->transform();
    engine.Activate(gm_object);
    // One frame completes the start-up, so each test body begins with 0.02 s already run.
    engine.Frame(0.02);
  }
  void TearDown() override {
    engine::log::SetStderrEnabled(true);
    // These statics outlive the engine of a single test; left set, a finished or paused race would
    // leak into the next one.
    Game_man::finished = Game_man::racestart = Game_man::paused = false;
    Menuman::currentraceid = 1;
  }
  engine::GameObject* Truck(const std::string& name, bool ai) {
    engine::GameObject* t = engine.CreateObject(name);
    t->AddComponent<CarController>();
    if (ai) t->AddComponent<CarAIControl>();
    t->AddComponent<WaypointProgressTracker>();
    return t;
  }
  engine::GameObject* Label(const std::string& name) {
    engine::GameObject* o = engine.CreateObject(name);
    o->AddComponent<engine::ui::Text>();
    return o;
  }
  std::string Text(engine::GameObject* o) { return o->GetComponent<engine::ui::Text>()->text; }
  void Seconds(double s) {
    // The small tolerance absorbs the rounding of repeated 0.02 additions. Seconds(0.1) runs five
    // frames, where a sum landing just under 0.1 would otherwise add a sixth.
    for (double t = 0; t < s - 1e-9; t += 0.02) engine.Frame(0.02);
  }

  int selected_truck = 2;  // 0: no choice stored
  // Declared before the engine, so it is destroyed after it: the engine holds a pointer to the
  // store from AddSystem.
  engine::PrefStore store;
  engine::Engine engine;
  MenuProbe* menu = nullptr;
  engine::GameObject* gm_object = nullptr;
  Game_man* gm = nullptr;
};

TEST_F(RaceManager, StartUpPicksTheSelectedTruckAndConfiguresTheField) {
  // Truck ids count from 1 and the list from 0, so the stored id 2 means pcars[1].
  EXPECT_EQ(gm->pcar, gm->pcars[1]);
  EXPECT_TRUE(gm->pcars[1]->active_self());
  EXPECT_FALSE(gm->pcars[0]->active_self());
  EXPECT_FALSE(gm->pcars[2]->active_self());
  EXPECT_EQ(gm->maincam->transform().parent(), &gm->pcar->transform());
  EXPECT_EQ(gm->laps, 3);
  // Four AI trucks plus the one chosen player truck; the two unused player trucks do not count.
  EXPECT_EQ(gm->totalcars, 5);
  for (int i = 0; i < 4; ++i) {
    auto* car = gm->aicars[i]->GetComponent<CarController>();
    // Race 12 has a base torque of 4500, and each AI truck gets 50 more than the one before it:
    // 4500, 4550, 4600, 4650. The top speed is the same for the whole field.
    EXPECT_FLOAT_EQ(car->m_FullTorqueOverAllWheels, 4500 + 50 * i);
    EXPECT_FLOAT_EQ(car->m_Topspeed, 130);
    EXPECT_EQ(gm->aicars[i]->GetComponent<WaypointProgressTracker>()->totallap, 3);
  }
  EXPECT_TRUE(gm->trafficREDlight->active_self());
  EXPECT_FALSE(gm->trafficGREENlight->active_self());
}

class RaceManagerWithoutAChoice : public RaceManager {
 protected:
  // With 0, SetUp skips writing selectedtruckid, so the manager meets a store without that key.
  RaceManagerWithoutAChoice() { selected_truck = 0; }
};

TEST_F(RaceManagerWithoutAChoice, TheFirstTruckDrivesAndTheLogSaysWhy) {
  EXPECT_EQ(gm->pcar, gm->pcars[0]);
  EXPECT_TRUE(gm->pcars[0]->active_self());
  EXPECT_EQ(gm->maincam->transform().parent(), &gm->pcar->transform());
  EXPECT_TRUE(engine::log::CaptureContains("selectedtruckid = 0"));
  EXPECT_TRUE(
      engine::log::CaptureContains("selectedtruckid 0 names no truck of this race; truck 1 drives"));
}

TEST(RaceManagerTable, OpponentStrengthByRace) {
  struct Case {
    int race;
    float torque, top;
  };
  // Both ends of each band are checked: races 1 to 5, 6 to 10, 11 to 15, and 16 upwards. Race 0
  // has no strength at all.
  const Case cases[] = {{0, 0, 0},       {1, 3500, 110},  {5, 3500, 110},  {6, 4000, 120},
                        {10, 4000, 120}, {11, 4500, 130}, {15, 4500, 130}, {16, 5000, 150},
                        {40, 5000, 150}};
  for (const Case& c : cases) {
    // Starts from -1 so that the zeros expected for race 0 must have been written by AiStrength.
    float torque = -1, top = -1;
    Game_man::AiStrength(c.race, torque, top);
    EXPECT_EQ(torque, c.torque) << c.race;
    EXPECT_EQ(top, c.top) << c.race;
  }
}

TEST_F(RaceManager, TheGreenLightComesAfterTheDelayOfGameTime) {
  Seconds(1);
  engine.time().set_time_scale(0);
  // These 200 frames are 4 s of unscaled time, longer than the whole countdown. A countdown that
  // ignored the time scale would have started the race before the check below.
  for (int i = 0; i < 200; ++i) engine.Frame(0.02);  // paused: the countdown waits
  engine.time().set_time_scale(1);
  EXPECT_FALSE(Game_man::racestart);
  // Together with the first second this makes 3.1 s of game time, just past the green light due at
  // 3 s.
  Seconds(2.1);
  EXPECT_TRUE(Game_man::racestart);
  EXPECT_TRUE(gm->aicars[0]->GetComponent<CarAIControl>()->m_Driving);
  EXPECT_TRUE(gm->pcar->GetComponent<CarController>()->candrive);
  EXPECT_TRUE(gm->trafficGREENlight->active_self());
  EXPECT_FALSE(gm->trafficREDlight->active_self());
  EXPECT_FALSE(gm->trafficYELLOWlight->active_self());
}

TEST_F(RaceManager, EveryoneLevelShowsThePlayerLastAndTiesCountAsAhead) {
  Seconds(0.1);
  // With all five trucks level, the four AI trucks count as ahead of the player, which gives 4 + 1
  // = 5.
  EXPECT_EQ(gm->pcarpos, 5);
  EXPECT_EQ(Text(gm->positionui.get()), "Position   5 / 5");
  EXPECT_EQ(Text(gm->lapsui.get()), "Lap   0 / 3");
}

TEST_F(RaceManager, TheClockCountsFromTheDueGreenLight) {
  // The clock starts at the green light due at 3 s, so it stands near 59.9 s here and shows whole
  // seconds, rounded down. The next 0.12 s carries it past 60, where the minute turns over and the
  // seconds show as a single unpadded 0.
  Seconds(3.0 + 59.9);
  EXPECT_EQ(Text(gm->racetimeui.get()), "Time   0 : 59 ");
  Seconds(0.12);
  EXPECT_EQ(Text(gm->racetimeui.get()), "Time   1 : 0 ");
  EXPECT_NEAR(Game_man::currracetime, 60.0, 0.05);
}

TEST_F(RaceManager, RevsReadoutAndNeedle) {
  gm->pcarcntl->Revs = 0.5f;
  // Called directly, so the readout and needle are computed from the Revs just set, without a
  // frame in between that could change it.
  gm->FixedUpdate();
  EXPECT_EQ(Text(gm->revstext.get()), "5000");
  EXPECT_NEAR(gm->tachometer->euler_angles().z, 17.5, 1e-3);
}

// One finish and its expected payout. Without a win nothing is paid; with one, money is 220 and xp
// 120 times the medal id, so silver (id 3) pays 660 and 360.
struct LadderCase {
  bool win;
  float time;
  const char* medal;
  int id, money, xp;
};

class MedalLadder : public RaceManager, public ::testing::WithParamInterface<LadderCase> {};

TEST_P(MedalLadder, PaysByMedalAndRace) {
  const LadderCase& c = GetParam();
  store.SetFloat("race_no12bronze", 90.0f);
  store.SetFloat("race_no12silver", 80.0f);
  store.SetFloat("race_no12gold", 70.0f);
  store.SetFloat("race_no12platinum", 60.0f);
  store.SetFloat("race_no12besttime", 12345);
  // A silver from an earlier race: the cases below it must leave it alone, while gold and platinum
  // must raise it.
  store.SetInt("race_no12medalid", 3);
  store.SetInt("total_money", 100);
  Game_man::racewin = c.win;
  // RaceStatus is called directly with a chosen time, so no race has to be driven to reach a given
  // medal.
  gm->racetime = c.time;
  gm->RaceStatus();
  EXPECT_EQ(store.GetString("race_no12currentmedal"), c.medal);
  EXPECT_EQ(store.GetInt("race_no12currentmedalid"), c.id);
  EXPECT_EQ(store.GetInt("money_earned"), c.money);
  EXPECT_EQ(store.GetInt("driver_xp"), c.xp);
  EXPECT_EQ(store.GetInt("total_money"), 100 + c.money);
  EXPECT_FLOAT_EQ(store.GetFloat("race_time"), c.time);
  EXPECT_FLOAT_EQ(store.GetFloat("race_no12besttime"), c.time);  // any time beats 12345
  EXPECT_EQ(store.GetInt("race_no12medalid"), std::max(3, c.id));  // never lowered
}

INSTANTIATE_TEST_SUITE_P(
    Ladder, MedalLadder,
    ::testing::Values(LadderCase{false, 50, "no medals earned", 1, 0, 0},
                      LadderCase{true, 91.0f, "no medals earned", 1, 220, 120},
                      LadderCase{true, 90.9f, "BRONZE", 2, 440, 240},
                      LadderCase{true, 75, "SILVER", 3, 660, 360},
                      LadderCase{true, 70.5f, "GOLD", 4, 880, 480},
                      LadderCase{true, 60.0f, "PLATINUM", 5, 1100, 600}));

TEST_F(RaceManager, TheResultIsTakenOnceThenTheMenusTakeOverAfterOneAndAHalfSeconds) {
  Seconds(3.1);
  Game_man::finished = true;
  engine.Frame(0.02);
  EXPECT_FALSE(Game_man::racestart);
  // The flag is down once the result has been taken, and later frames leave the stored time
  // unchanged.
  EXPECT_FALSE(gm->racefinishedftime);
  EXPECT_TRUE(store.HasKey("race_time"));
  float first = store.GetFloat("race_time");
  Seconds(1.0);
  EXPECT_EQ(menu->gameovers, 0);
  // The two waits add up to 1.6 s, past the 1.5 s delay, while the 1.0 s before was still short of
  // it.
  Seconds(0.6);
  EXPECT_EQ(menu->gameovers, 1);
  EXPECT_FALSE(gm->pcar->active_self());
  EXPECT_FALSE(gm->aicars[3]->active_self());
  EXPECT_EQ(store.GetFloat("race_time"), first);  // never twice
}

TEST_F(RaceManager, FocusPausesOnlyARunningRaceAndCamerasComeBackAsTheyWere) {
  engine.SetFocus(false);  // countdown: nothing
  EXPECT_EQ(menu->pauses, 0);
  Seconds(3.1);
  gm->ChangeCam();  // on-board camera
  EXPECT_FALSE(gm->multycamactive);
  engine.SetFocus(true);  // gaining focus pauses too
  EXPECT_EQ(menu->pauses, 1);
  EXPECT_FALSE(gm->maincam->active_self());
  engine.SetFocus(false);  // already paused: nothing
  EXPECT_EQ(menu->pauses, 1);
  // The probe can only pause, so the test undoes its two effects by hand before resuming.
  Game_man::paused = false;
  engine.time().set_time_scale(1);
  gm->Resumegame();
  // The on-board camera was in use before the pause, so it is the one that returns; multycamactive
  // remembers the choice while the cameras are off.
  EXPECT_TRUE(gm->maincam->active_self());
  EXPECT_FALSE(gm->multycam->active_self());
  gm->ChangeCam();
  EXPECT_TRUE(gm->multycamactive);
  Game_man::finished = true;
  engine.SetFocus(false);  // after the finish: nothing
  EXPECT_EQ(menu->pauses, 1);
}

}  // namespace
