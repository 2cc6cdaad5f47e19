// The career rules of the menu controller on a headless engine: which race may start (driver
// XP against the race's stored unlock XP), what a purchase needs and does, which truck is
// selected, and how browsing stops at the ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_components.h"
#include "engine/ui/selectable.h"
#include "menus/menuman.h"
#include "menus/race_objectives.h"
#include "menus/register.h"
#include "menus/truck_config.h"

namespace {

// A truck's settings as the panel carries them. They are only defaults: a value already saved in
// the store wins, which is how a later test makes truck 3 owned.
struct TruckSetting {
  int price;
  bool owned, selected;
};

// Three trucks: 1 owned and selected, 2 priced 1500, 3 priced 3000.
const std::vector<TruckSetting> kTrucks = {
    {0, true, true}, {1500, false, false}, {3000, false, false}};

// The menu scene in small: the menu controller, three truck panels, three race panels, the
// browse buttons, "startrace" and the money label. `saved` fills the store before start-up.
class MenuWorld {
 public:
  // One race panel is made for each entry of `unlock_xp`, so the default gives three races, the
  // first open to everybody.
  explicit MenuWorld(const std::function<void(engine::PrefStore&)>& saved = {},
                     std::vector<int> unlock_xp = {0, 100, 500}) {
    menus::RegisterComponents();
    engine::ui::RegisterComponents();
    engine.AddSystem(&store);
    // Runs before the menu controller exists, so its Start finds these values as if an earlier run
    // had saved them.
    if (saved) saved(store);
    menu = engine.CreateObject("menuman")->AddComponent<Menuman>();
    menu->changetrucknextuibut = ButtonObject("next truck");
    menu->changetruckprevuibut = ButtonObject("prev truck");
    menu->changeracenextuibut = ButtonObject("next race");
    menu->changeraceprevuibut = ButtonObject("prev race");
    ButtonObject("startrace");
    menu->totalmoneyui = Label("money", nullptr);
    menu->garage_panel = engine.CreateObject("garage");
    menu->circuit_panel = engine.CreateObject("circuit");
    for (size_t i = 0; i < kTrucks.size(); ++i) {
      engine::GameObject* panel = engine.CreateObject("truck_" + std::to_string(i + 1));
      // Panels start hidden, so whichever one shows later was shown by the menu itself.
      panel->SetActive(false);
      auto* config = panel->AddComponent<Truck_config>();
      // Ids count from 1 while the loop counts from 0: index 1 becomes truck 2 on the panel
      // "truck_2", with saved keys that begin with "truck_no2".
      config->truckid = static_cast<int>(i + 1);
      config->t_price = kTrucks[i].price;
      config->t_available = kTrucks[i].owned;
      config->t_selected = kTrucks[i].selected;
      for (const char* child : {"price Text", "available Text", "selected Text"})
        Label(child, panel);
      menu->truck_panels.push_back(panel);
    }
    for (size_t i = 0; i < unlock_xp.size(); ++i) {
      engine::GameObject* panel = engine.CreateObject("race_" + std::to_string(i + 1));
      panel->SetActive(false);
      auto* race = panel->AddComponent<RaceObjectives>();
      race->raceid = static_cast<int>(i + 1);
      race->laps = 2;
      race->unlockxp = unlock_xp[i];
      // The XP label sits under the lock image, so it shows only while that image is active.
      Label("unlockxp Text", engine.CreateObject("unlock Image", panel));
      menu->race_panels.push_back(panel);
    }
    // This single frame lets Start read or seed the store; the tests press buttons only after it.
    engine.Frame(0.02);  // Menuman::Start
  }
  // The current race is a static member and outlives this world, so it is put back to 1 or the
  // next test would begin on the race left here.
  ~MenuWorld() { Menuman::currentraceid = 1; }

  engine::GameObject* ButtonObject(const std::string& name) {
    engine::GameObject* o = engine.CreateObject(name);
    o->AddComponent<engine::ui::Button>();
    return o;
  }
  engine::GameObject* Label(const std::string& name, engine::GameObject* parent) {
    engine::GameObject* o = engine.CreateObject(name, parent);
    o->AddComponent<engine::ui::Text>();
    return o;
  }
  std::string Text(const std::string& path) {
    engine::GameObject* o = engine.FindPath(path);
    // A wrong path gives a readable text instead of a crash, so the failed comparison names the
    // missing object.
    return o ? o->GetComponent<engine::ui::Text>()->text : "(missing " + path + ")";
  }
  bool Interactable(const std::string& name) {
    // Unlike Text, this has no fallback: the named object must exist and carry a Button.
    return engine.FindPath(name)->GetComponent<engine::ui::Button>()->interactable;
  }
  // The numbers (from 1) of the panels that show.
  static std::vector<int> Showing(const std::vector<Menuman::Object>& panels) {
    std::vector<int> out;
    // Returns all visible panels rather than the first, so a test comparing with a single number
    // also catches two panels showing at once.
    for (size_t i = 0; i < panels.size(); ++i)
      if (panels[i]->active_self()) out.push_back(static_cast<int>(i + 1));
    return out;
  }
  // Opens the garage and browses to truck `n`.
  void BrowseToTruck(int n) {
    // Opening the garage sets the current truck to the selected one, and the loops step from
    // there: from 1 to 3 takes two Next calls. `n` must be an existing truck, because browsing
    // stops at the ends and a loop toward truck 4 would never finish.
    menu->Garagebut();
    while (store.GetInt("currenttruckid") < n) menu->ChangeTruckNext();
    while (store.GetInt("currenttruckid") > n) menu->ChangeTruckPrev();
  }
  // The trucks whose saved "selected" key is "true".
  std::vector<int> SelectedTrucks() {
    // Reads the key of each truck separately, so a second truck left marked as selected shows up
    // in the result.
    std::vector<int> out;
    for (int i = 1; i <= static_cast<int>(kTrucks.size()); ++i)
      if (store.GetString("truck_no" + std::to_string(i) + "selected") == "true") out.push_back(i);
    return out;
  }

  // Declared before the engine, which is given its address, so it is destroyed after the engine.
  engine::PrefStore store;
  engine::Engine engine;
  Menuman* menu = nullptr;
};

class MenuRules : public ::testing::Test {
 protected:
  // Logging to stderr is off only while a test runs; TearDown turns it back on for other tests in
  // the same program.
  void SetUp() override { engine::log::SetStderrEnabled(false); }
  void TearDown() override { engine::log::SetStderrEnabled(true); }
};

TEST_F(MenuRules, APurchaseNeedsMoreMoneyThanThePriceAndSelectsTheTruck) {
  struct Case {
    const char* what;
    int money, truck;
    bool bought;
    int money_after;
  };
  // Money must exceed the price: 1500 against 1500 fails, while 1501 succeeds and leaves 1. With
  // 10000, truck 3 at 3000 leaves 7000.
  const Case cases[] = {
      {"money equal to the price is not enough", 1500, 2, false, 1500},
      {"one more than the price buys it", 1501, 2, true, 1},
      {"far too little", 100, 3, false, 100},
      {"plenty buys the dearest", 10000, 3, true, 7000},
      {"an owned truck is not bought again", 10000, 1, false, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh world, so neither money nor ownership carries over from the case
    // before.
    MenuWorld w([&](engine::PrefStore& s) { s.SetInt("total_money", c.money); });
    w.BrowseToTruck(c.truck);
    w.menu->TruckBuybut();
    const std::string panel = "truck_" + std::to_string(c.truck);
    EXPECT_EQ(w.store.GetInt("total_money"), c.money_after);
    // Truck 1 is owned from the start, so its key reads "true" even though nothing is bought in
    // its case.
    EXPECT_EQ(w.store.GetString("truck_no" + std::to_string(c.truck) + "available"),
              c.truck == 1 || c.bought ? "true" : "false");
    if (c.bought) {
      EXPECT_EQ(w.Text("money"), "MONEY : " + std::to_string(c.money_after));
      EXPECT_EQ(w.store.GetInt("selectedtruckid"), c.truck);
      EXPECT_EQ(w.SelectedTrucks(), std::vector<int>{c.truck});
      for (int i = 1; i <= 3; ++i) {  // every other truck written "false", shown or not
        if (i != c.truck) {
          EXPECT_EQ(w.store.GetString("truck_no" + std::to_string(i) + "selected"), "false");
        }
      }
      EXPECT_EQ(w.Text(panel + "/available Text"), "AVAILABLE");
      EXPECT_EQ(w.Text(panel + "/price Text"), "");
      EXPECT_EQ(w.Text(panel + "/selected Text"), "SELECTED");
    } else {
      // A refused purchase must leave the selection where it was, on truck 1, even though another
      // truck may be on view.
      EXPECT_EQ(w.store.GetInt("selectedtruckid"), 1);
      EXPECT_EQ(w.SelectedTrucks(), std::vector<int>{1});
      // Truck 1 is left out because it is owned and so is not offered for sale.
      if (c.truck != 1) {
        EXPECT_EQ(w.Text(panel + "/available Text"), "BUY THIS TRUCK");
      }
    }
  }
}

TEST_F(MenuRules, OnlyAnOwnedTruckNotYetSelectedCanBeSelected) {
  struct Case {
    const char* what;
    int truck;
    int selected_after;
    std::vector<int> selected_trucks_after;
  };
  const Case cases[] = {
      {"a truck not owned", 2, 1, {1}},
      {"the selected truck again", 1, 1, {1}},
      {"another owned truck", 3, 3, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Truck 3 was bought in an earlier run: its keys are saved, owned but not selected.
    MenuWorld w([](engine::PrefStore& s) {
      // These saved keys override the panel's settings, which have truck 3 as not owned.
      s.SetInt("truck_no3", 3);
      s.SetInt("truck_no3price", 3000);
      s.SetString("truck_no3available", "true");
      s.SetString("truck_no3selected", "false");
    });
    w.BrowseToTruck(c.truck);
    const std::string label = "truck_" + std::to_string(c.truck) + "/selected Text";
    // Taken before the button is pressed: for truck 2 the selection stays on truck 1, so its label
    // must still read the same afterwards.
    const std::string before = w.Text(label);
    w.menu->TruckSelectbut();
    EXPECT_EQ(w.store.GetInt("selectedtruckid"), c.selected_after);
    // The selection is kept twice, as one id and as a flag for each truck, and the two must agree.
    EXPECT_EQ(w.SelectedTrucks(), c.selected_trucks_after);
    EXPECT_EQ(w.Text(label), c.selected_after == c.truck ? "SELECTED" : before);
  }
}

TEST_F(MenuRules, TheGarageOpensOnTheSelectedTruckAndBrowsingStopsAtTheEnds) {
  struct Case {
    int selected;
    bool prev, next;  // interactable on entry
  };
  // The button toward a missing neighbour is disabled: truck 1 has none before it, truck 3 none
  // after it, and truck 2 has both.
  const Case cases[] = {{1, false, true}, {2, true, true}, {3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("selected truck " + std::to_string(c.selected));
    MenuWorld w([&](engine::PrefStore& s) {
      s.SetInt("selectedtruckid", c.selected);
      // For selected trucks 1 and 3 this differs from the selection, so the check below fails if
      // the garage opens on the truck last viewed.
      s.SetInt("currenttruckid", 2);  // browsed elsewhere last time
    });
    w.menu->Garagebut();
    EXPECT_EQ(w.store.GetInt("currenttruckid"), c.selected);
    EXPECT_EQ(MenuWorld::Showing(w.menu->truck_panels), std::vector<int>{c.selected});
    EXPECT_EQ(w.Interactable("prev truck"), c.prev);
    EXPECT_EQ(w.Interactable("next truck"), c.next);
  }
  // With nothing saved, the panel settings decide and the garage opens on truck 1.
  MenuWorld w;
  w.menu->Garagebut();
  w.menu->ChangeTruckPrev();  // at the first truck: nothing changes
  EXPECT_EQ(w.store.GetInt("currenttruckid"), 1);
  w.menu->ChangeTruckNext();
  EXPECT_TRUE(w.Interactable("prev truck"));
  EXPECT_TRUE(w.Interactable("next truck"));
  w.menu->ChangeTruckNext();
  EXPECT_FALSE(w.Interactable("next truck"));
  w.menu->ChangeTruckNext();  // at the last truck: nothing changes
  EXPECT_EQ(w.store.GetInt("currenttruckid"), 3);
  EXPECT_EQ(MenuWorld::Showing(w.menu->truck_panels), std::vector<int>{3});
}

TEST_F(MenuRules, ARaceStartsOnlyWithItsStoredUnlockXp) {
  struct Case {
    const char* what;
    int driver_xp;
    int stored_unlock_xp;  // -1: none saved yet, the panel's setting (100) is seeded
    bool locked;
  };
  // Reaching the needed XP is enough, unlike buying, where equal money is refused: 99 against 100
  // is locked, 100 is open. The last two cases go opposite ways under the setting of 100: 60
  // passes a stored 50, and 150 fails a stored 200.
  const Case cases[] = {
      {"one short of the setting", 99, -1, true},
      {"exactly the setting", 100, -1, false},
      {"well past it", 5000, -1, false},
      {"a lower stored value wins over the setting", 60, 50, false},
      {"a higher stored value wins over the setting", 150, 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuWorld w([&](engine::PrefStore& s) {
      s.SetInt("total_driverxp", c.driver_xp);
      // For -1 no race key is written, which leaves it to the menu to store the panel's own value.
      if (c.stored_unlock_xp >= 0) {
        s.SetInt("race_no2", 2);
        s.SetInt("race_no2unlockxp", c.stored_unlock_xp);
      }
    });
    w.menu->LetsRacebut();
    EXPECT_TRUE(w.Interactable("startrace"));  // race 1 needs no XP
    w.menu->ChangeRaceNext();
    const int need = c.stored_unlock_xp >= 0 ? c.stored_unlock_xp : 100;
    // Covers both ways in: a missing value has been seeded with 100, and a stored one has not been
    // overwritten by the setting.
    EXPECT_EQ(w.store.GetInt("race_no2unlockxp"), need);
    EXPECT_EQ(w.Interactable("startrace"), !c.locked);
    // The lock image must show exactly when the start button is disabled.
    EXPECT_EQ(w.engine.FindPath("race_2/unlock Image")->active_self(), c.locked);
    if (c.locked) {
      EXPECT_EQ(w.Text("race_2/unlock Image/unlockxp Text"),
                std::to_string(need) + " DRIVER XP REQUIRE TO UNLOCK");
    }
  }
}

TEST_F(MenuRules, LockedRacesCanBeBrowsedAndBrowsingStopsAtTheEnds) {
  // With 0 XP and needs of 0, 100 and 500, only race 1 can be started.
  MenuWorld w([](engine::PrefStore& s) { s.SetInt("total_driverxp", 0); });
  w.menu->LetsRacebut();
  EXPECT_EQ(Menuman::currentraceid, 1);
  EXPECT_FALSE(w.Interactable("prev race"));
  w.menu->ChangeRacePrev();  // at race 1: nothing changes
  EXPECT_EQ(Menuman::currentraceid, 1);
  // Being locked blocks the start, not the browsing: two steps lead through race 2 to race 3.
  w.menu->ChangeRaceNext();  // race 2 is locked but shows
  w.menu->ChangeRaceNext();
  EXPECT_EQ(Menuman::currentraceid, 3);
  EXPECT_EQ(MenuWorld::Showing(w.menu->race_panels), std::vector<int>{3});
  EXPECT_FALSE(w.Interactable("startrace"));
  EXPECT_FALSE(w.Interactable("next race"));
  EXPECT_TRUE(w.Interactable("prev race"));
  w.menu->ChangeRaceNext();  // at the last race: nothing changes
  EXPECT_EQ(Menuman::currentraceid, 3);
  w.menu->ChangeRacePrev();
  w.menu->ChangeRacePrev();
  EXPECT_EQ(Menuman::currentraceid, 1);
  // The start button was disabled on race 3, so it must be worked out anew for each race shown
  // rather than stay disabled.
  EXPECT_TRUE(w.Interactable("startrace"));  // race 1 shown again: unlocked again
  EXPECT_FALSE(w.Interactable("prev race"));
  EXPECT_TRUE(w.Interactable("next race"));
}

}  // namespace
