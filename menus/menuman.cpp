/*
 * Drives the whole menu canvas: it swaps panels, browses races and trucks, buys and selects
 * trucks, and fills the pause and result screens. Buttons reach the handlers by the names
 * registered in Reflect, and each handler switches the panels it knows about directly, with no
 * stack of screens. StartRacebut and Restartracebut leave a load handle in loadscenenew, which
 * Update polls until the scene is in. The race choice lives in currentraceid, the browsed and the
 * selected truck in two prefs. Start must run first, since it finds the music source and seeds the
 * global keys.
 */
#include "menus/menuman.h"

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/platform/system_services.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/components.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/widget_helpers.h"
#include "state/career_totals.h"
#include "state/keys.h"
#include "state/race_flags.h"
#include "state/saved_state.h"
#include "state/time_format.h"

using engine::log::Info;
using engine::ui::SetActive;
using engine::ui::SetInteractable;
using engine::ui::SetLabel;
using state::FormatBestTime;
using state::FormatRaceTime;
using state::RaceFlags;
using state::RaceKey;
using state::TruckKey;
namespace key = state::key;
namespace race_key = state::race_key;
namespace truck_key = state::truck_key;

void Menuman::Reflect(engine::TypeBuilder<Menuman>& t) {
  t.Field("menu_bg", &Menuman::menu_bg);
  t.Field("menucanvas", &Menuman::menucanvas);
  t.Field("mainmenu_panel", &Menuman::mainmenu_panel);
  t.Field("circuit_panel", &Menuman::circuit_panel);
  t.Field("gameover_panel", &Menuman::gameover_panel);
  t.Field("garage_panel", &Menuman::garage_panel);
  t.Field("pausemenu_panel", &Menuman::pausemenu_panel);
  t.Field("settingmenu_panel", &Menuman::settingmenu_panel);
  t.Field("quit_panel", &Menuman::quit_panel);
  t.Field("doublemoney_panel", &Menuman::doublemoney_panel);
  t.Field("race_panels", &Menuman::race_panels);
  t.Field("changeracenextuibut", &Menuman::changeracenextuibut);
  t.Field("changeraceprevuibut", &Menuman::changeraceprevuibut);
  t.Field("racewinorlooseui", &Menuman::racewinorlooseui);
  t.Field("money_earnedui", &Menuman::money_earnedui);
  t.Field("race_timeui", &Menuman::race_timeui);
  t.Field("best_timeui", &Menuman::best_timeui);
  t.Field("medal_earnedui", &Menuman::medal_earnedui);
  t.Field("driverxp_earneduiui", &Menuman::driverxp_earneduiui);
  t.Field("truck_panels", &Menuman::truck_panels);
  t.Field("changetrucknextuibut", &Menuman::changetrucknextuibut);
  t.Field("changetruckprevuibut", &Menuman::changetruckprevuibut);
  t.Field("totalmoneyui", &Menuman::totalmoneyui);
  t.Field("totaldriverxpui", &Menuman::totaldriverxpui);
  t.Field("pause_positionui", &Menuman::pause_positionui);
  t.Field("pause_racetimeui", &Menuman::pause_racetimeui);
  t.Field("pause_besttimeui", &Menuman::pause_besttimeui);
  t.Field("pause_bronzeui", &Menuman::pause_bronzeui);
  t.Field("pause_silverui", &Menuman::pause_silverui);
  t.Field("pause_goldui", &Menuman::pause_goldui);
  t.Field("pause_platinumui", &Menuman::pause_platinumui);
  t.Field("soundsliderui", &Menuman::soundsliderui);
  t.Field("kmtoggleui", &Menuman::kmtoggleui);
  t.Field("miletoggleui", &Menuman::miletoggleui);
  t.Field("loadingui", &Menuman::loadingui);
  t.Field("camtruck", &Menuman::camtruck);
  t.Field("soundbut1", &Menuman::soundbut1);
  t.Field("soundbut2", &Menuman::soundbut2);
  t.Static("currentraceid", &Menuman::currentraceid);
  // The handlers share one signature, no arguments and no result, so one loop can register them. A
  // new handler needs a row here before a button can find it by name.
  for (auto [name, fn] : std::initializer_list<std::pair<const char*, void (Menuman::*)()>>{
           {"LetsRacebut", &Menuman::LetsRacebut},
           {"StartRacebut", &Menuman::StartRacebut},
           {"QuitYesbut", &Menuman::QuitYesbut},
           {"QuitNobut", &Menuman::QuitNobut},
           {"Ratebut", &Menuman::Ratebut},
           {"Privacypolicy", &Menuman::Privacypolicy},
           {"Settingbut", &Menuman::Settingbut},
           {"Backbut", &Menuman::Backbut},
           {"SoundSlider", &Menuman::SoundSlider},
           {"SpeedometerkmToggle", &Menuman::SpeedometerkmToggle},
           {"SpeedometermileToggle", &Menuman::SpeedometermileToggle},
           {"ChangeRaceNext", &Menuman::ChangeRaceNext},
           {"ChangeRacePrev", &Menuman::ChangeRacePrev},
           {"Garagebut", &Menuman::Garagebut},
           {"ChangeTruckNext", &Menuman::ChangeTruckNext},
           {"ChangeTruckPrev", &Menuman::ChangeTruckPrev},
           {"TruckBuybut", &Menuman::TruckBuybut},
           {"TruckSelectbut", &Menuman::TruckSelectbut},
           {"PauseGame", &Menuman::PauseGame},
           {"Pauseracestatus", &Menuman::Pauseracestatus},
           {"Resumebut", &Menuman::Resumebut},
           {"Gameovermenu", &Menuman::Gameovermenu},
           {"Gameoverstatus", &Menuman::Gameoverstatus},
           {"DoubleupMoney", &Menuman::DoubleupMoney},
           {"Watch_Videobut", &Menuman::Watch_Videobut},
           {"Watchlater_Videobut", &Menuman::Watchlater_Videobut},
           {"Watched_video", &Menuman::Watched_video},
           {"Restartracebut", &Menuman::Restartracebut},
           {"Backtomainmenubut", &Menuman::Backtomainmenubut}})
    t.Operation(name, fn);
}

// ---- Helpers -----------------------------------------------------------------------------

void Menuman::PlayButtonSound(const engine::AssetRef<engine::audio::AudioClip>& clip) {
  // Silent until Start has found the music source, and for a button whose clip is not set. The
  // click plays as a one-shot on that same source, beside the music.
  if (bgaudios && clip) bgaudios->PlayOneShot(clip);
}

void Menuman::ShowMoneyAndXp(bool show) {
  SetActive(totalmoneyui.get(), show);
  SetActive(totaldriverxpui.get(), show);
}

void Menuman::ApplySavedVolume() {
  // Reads the stored value, so a caller with a new volume has to store it first, as SoundSlider
  // does.
  engine::audio::SetMasterVolume(engine::PrefStore::Of(engine()).GetFloat(key::kSoundVolume));
}

int Menuman::SceneNumberOfRace(int race) {
  // Indexed by race number, with slot 0 as filler because races count from 1. Twenty races share
  // five scenes: race 6 gives 2 and race 20 gives 3, and a number outside 1 to 20 gives 0.
  static constexpr int kScene[21] = {0, 1, 2, 3, 4, 5, 2, 1, 4, 5, 3, 1, 4, 5, 2, 3, 5, 1, 2, 4, 3};
  return race >= 1 && race <= 20 ? kScene[race] : 0;
}

// ---- Start-up and frame --------------------------------------------------------------------

void Menuman::Start() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  // 1. This object and the canvas outlive race scenes.
  engine().DontDestroyOnLoad(game_object());
  if (menucanvas) engine().DontDestroyOnLoad(menucanvas.get());
  bgaudios = GetComponent<engine::audio::AudioSource>();
  // 2. The first race shows.
  for (Object p : race_panels) SetActive(p.get(), false);
  if (!race_panels.empty()) SetActive(race_panels[0].get(), true);
  // Race ids count from 1 and panels from 0, so race n is race_panels[n - 1] in the code below.
  currentraceid = 1;
  SetInteractable(changeraceprevuibut.get(), false);
  // 3. The loading bar's fill image.
  if (loadingui)
    if (engine::Transform* bar = loadingui->transform().Find("loading_bar image"))
      loadingbarui_image = bar->game_object()->GetComponent<engine::ui::ImageGraphic>();
  // 4.
  RaceFlags::paused = false;
  // Reset together with the flag, since PauseGame sets both and a scale left at 0 would freeze
  // game time.
  engine().time().set_time_scale(1);
  // 5.
  state::SeedGlobalKeys(prefs);
  // 6.
  ApplySavedVolume();
  if (bgaudios) bgaudios->Play();
  engine::audio::SetPaused(false);
  // 7.
  SetLabel(totalmoneyui.get(), "MONEY : " + std::to_string(prefs.GetInt(key::kTotalMoney)));
  SetLabel(totaldriverxpui.get(),
           "DRIVER XP : " + std::to_string(prefs.GetInt(key::kTotalDriverXp)));
  // The labels have their text now but stay hidden until a screen that needs them, such as the
  // garage, asks for them.
  ShowMoneyAndXp(false);
}

void Menuman::Update() {
  engine::input::InputSystem* input = engine::input::InputSystem::Of(engine());
  if (input && input->GetKeyDown(engine::input::Key::kEscape)) {
    // The second test has to be an else: as a separate if it would find the quit panel opened just
    // above and close it again on the same key press. On other screens Escape does nothing here.
    if (engine::ui::IsShowing(mainmenu_panel.get())) {
      SetActive(quit_panel.get(), true);
      SetActive(mainmenu_panel.get(), false);
    } else if (engine::ui::IsShowing(quit_panel.get())) {
      SetActive(quit_panel.get(), false);
      SetActive(mainmenu_panel.get(), true);
    }
  }
  if (loadscenenew) {
    if (!loadscenenew->done) {
      if (loadingbarui_image) loadingbarui_image->fill_amount = loadscenenew->progress;
    } else {
      SetActive(loadingui.get(), false);
      SetActive(menucanvas.get(), false);
      SetActive(camtruck.get(), false);
      if (bgaudios) {
        bgaudios->Pause();
        // Silent through the race: its 3 MB come back with the next Play (game over, or back
        // to the menu), read from the clip cache at once.
        bgaudios->ReleaseClip();
      }
      // Dropping the handle makes this branch run once per load. If it stayed, each later frame
      // would hide the canvas again, and the pause menu could not be seen.
      loadscenenew.reset();
    }
  }
}

// ---- Main menu -------------------------------------------------------------------------------

void Menuman::LetsRacebut() {
  SetActive(mainmenu_panel.get(), false);
  SetActive(garage_panel.get(), false);
  SetActive(gameover_panel.get(), false);
  SetActive(circuit_panel.get(), true);
  SetActive(menu_bg.get(), true);
  ShowMoneyAndXp(true);
  PlayButtonSound(soundbut1);
}

void Menuman::StartRacebut() {
  SetActive(circuit_panel.get(), false);
  SetActive(menu_bg.get(), false);
  ShowMoneyAndXp(false);
  SetActive(loadingui.get(), true);
  engine().time().set_time_scale(1);
  // For race 6 the name is race_scene_2. The load goes on over later frames, so the handle is kept
  // for Update to follow.
  loadscenenew = engine().scenes().LoadSceneAsync("race_scene_" +
                                                  std::to_string(SceneNumberOfRace(currentraceid)));
  PlayButtonSound(soundbut1);
}

void Menuman::QuitYesbut() {
  engine::platform::Quit(engine());
  Info("quit game");
  PlayButtonSound(soundbut1);
}

void Menuman::QuitNobut() {
  SetActive(quit_panel.get(), false);
  SetActive(mainmenu_panel.get(), true);
  PlayButtonSound(soundbut1);
}

void Menuman::Ratebut() {
  Info("Rate");
  engine::platform::OpenAddress(engine::platform::StorePageAddress());
}

void Menuman::Privacypolicy() {
  Info("read privacy policy");
  engine::platform::OpenAddress(engine::platform::PrivacyPolicyAddress());
}

// ---- Settings --------------------------------------------------------------------------------

void Menuman::Settingbut() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  // Opened from the main menu or from the pause menu, so both are hidden whichever it was; Backbut
  // finds the way back from RaceFlags::paused.
  SetActive(settingmenu_panel.get(), true);
  SetActive(mainmenu_panel.get(), false);
  SetActive(pausemenu_panel.get(), false);
  // Setting the slider without a notification keeps its change handler from running just because
  // the panel opened.
  if (soundsliderui)
    if (auto* s = soundsliderui->GetComponent<engine::ui::Slider>())
      s->set_value_without_notify(prefs.GetFloat(key::kSoundVolume));
  PlayButtonSound(soundbut1);
}

void Menuman::Backbut() {
  SetActive(settingmenu_panel.get(), false);
  // The paused flag tells a race waiting behind the settings from a plain visit from the main
  // menu.
  if (RaceFlags::paused)
    SetActive(pausemenu_panel.get(), true);
  else
    SetActive(mainmenu_panel.get(), true);
  PlayButtonSound(soundbut1);
}

void Menuman::SoundSlider() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  auto* s = soundsliderui ? soundsliderui->GetComponent<engine::ui::Slider>() : nullptr;
  if (!s) return;
  prefs.SetFloat(key::kSoundVolume, s->value);
  ApplySavedVolume();
}

void Menuman::SpeedometerkmToggle() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  auto* km = kmtoggleui ? kmtoggleui->GetComponent<engine::ui::Toggle>() : nullptr;
  auto* mile = miletoggleui ? miletoggleui->GetComponent<engine::ui::Toggle>() : nullptr;
  if (!km) return;
  // The two toggles are kept opposite. Should SetIsOn run the other toggle's handler, it comes to
  // the same result: km on turns mile off, that handler then sets km on, and both store km/h.
  bool on = km->is_on;
  if (mile) mile->SetIsOn(!on);
  prefs.SetString(key::kSpeedometerType, on ? "km/h" : "mile/h");
}

void Menuman::SpeedometermileToggle() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  auto* km = kmtoggleui ? kmtoggleui->GetComponent<engine::ui::Toggle>() : nullptr;
  auto* mile = miletoggleui ? miletoggleui->GetComponent<engine::ui::Toggle>() : nullptr;
  if (!mile) return;
  bool on = mile->is_on;
  if (km) km->SetIsOn(!on);
  prefs.SetString(key::kSpeedometerType, on ? "mile/h" : "km/h");
}

// ---- Race selection --------------------------------------------------------------------------

void Menuman::ChangeRaceNext() {
  int count = static_cast<int>(race_panels.size());
  if (currentraceid < count) {
    for (Object p : race_panels) SetActive(p.get(), false);
    // Read before the increment, currentraceid is already the next panel's index: from race 3,
    // race_panels[3] is the panel of race 4.
    SetActive(race_panels[currentraceid].get(), true);
    ++currentraceid;
    if (currentraceid == count) {
      SetInteractable(changeracenextuibut.get(), false);
    } else {
      SetInteractable(changeracenextuibut.get(), true);
      SetInteractable(changeraceprevuibut.get(), true);
    }
  }
  PlayButtonSound(soundbut1);
}

void Menuman::ChangeRacePrev() {
  if (currentraceid > 1) {
    for (Object p : race_panels) SetActive(p.get(), false);
    // One step back in ids is two back from the id as an index: from race 3, race_panels[1] is the
    // panel of race 2.
    SetActive(race_panels[currentraceid - 2].get(), true);
    --currentraceid;
    if (currentraceid == 1) {
      SetInteractable(changeraceprevuibut.get(), false);
    } else {
      SetInteractable(changeracenextuibut.get(), true);
      SetInteractable(changeraceprevuibut.get(), true);
    }
  }
  PlayButtonSound(soundbut1);
}

// ---- Garage ----------------------------------------------------------------------------------

void Menuman::ShowTruckPanel(int index) {
  // The index counts from 0. All panels go off first, so at most one shows, and an index outside
  // the list leaves none showing.
  for (Object p : truck_panels) SetActive(p.get(), false);
  if (index >= 0 && index < static_cast<int>(truck_panels.size()))
    SetActive(truck_panels[index].get(), true);
}

void Menuman::Garagebut() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int s = prefs.GetInt(key::kSelectedTruckId);
  // Browsing starts at the selected truck each time, dropping wherever the last visit stopped.
  // GarageShowcase follows this same pref, so the model on the stand changes with it.
  prefs.SetInt(key::kCurrentTruckId, s);
  Info("currenttruckid = selectedtruckid = " + std::to_string(s));
  SetActive(mainmenu_panel.get(), false);
  SetActive(menu_bg.get(), false);
  SetActive(gameover_panel.get(), false);
  // The panel choice comes first, so only the shown truck's panel wakes (and seeds its keys).
  ShowTruckPanel(s - 1);
  SetActive(garage_panel.get(), true);
  SetActive(camtruck.get(), true);
  int count = static_cast<int>(truck_panels.size());
  // Each end of the list switches off the button that would leave it. With 4 trucks, truck 4 turns
  // Next off, truck 1 turns Prev off, and 2 or 3 leave both on.
  if (s == count) {
    SetInteractable(changetrucknextuibut.get(), false);
    SetInteractable(changetruckprevuibut.get(), true);
  } else if (s == 1) {
    SetInteractable(changetruckprevuibut.get(), false);
    SetInteractable(changetrucknextuibut.get(), true);
  } else {
    SetInteractable(changetrucknextuibut.get(), true);
    SetInteractable(changetruckprevuibut.get(), true);
  }
  ShowMoneyAndXp(true);
  PlayButtonSound(soundbut1);
  for (auto* rs : engine().FindObjectsOfType<engine::render::RenderSettings>(true))
    rs->SetFogEnabled(false);
}

void Menuman::ChangeTruckNext() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int a = prefs.GetInt(key::kCurrentTruckId);
  int count = static_cast<int>(truck_panels.size());
  if (a < count) {
    // The truck id counts from 1, so used as an index it is the next truck's panel: from truck 2,
    // index 2 is truck 3.
    ShowTruckPanel(a);
    // This pref is the menu's record of the browsed truck; buying and selecting act on whatever it
    // names.
    prefs.SetInt(key::kCurrentTruckId, a + 1);
    Info("currenttruckid = " + std::to_string(a + 1));
    if (a + 1 == count) {
      SetInteractable(changetrucknextuibut.get(), false);
    } else {
      SetInteractable(changetrucknextuibut.get(), true);
      SetInteractable(changetruckprevuibut.get(), true);
    }
  }
  PlayButtonSound(soundbut1);
}

void Menuman::ChangeTruckPrev() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int a = prefs.GetInt(key::kCurrentTruckId);
  if (a > 1) {
    ShowTruckPanel(a - 2);
    prefs.SetInt(key::kCurrentTruckId, a - 1);
    Info("currenttruckid = " + std::to_string(a - 1));
    if (a - 1 == 1) {
      SetInteractable(changetruckprevuibut.get(), false);
    } else {
      SetInteractable(changetrucknextuibut.get(), true);
      SetInteractable(changetruckprevuibut.get(), true);
    }
  }
  PlayButtonSound(soundbut1);
}

void Menuman::TruckBuybut() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int n = prefs.GetInt(key::kCurrentTruckId);
  // An owned truck is not charged for again.
  if (state::IsTrue(prefs.GetString(TruckKey(n, truck_key::kAvailable)))) return;
  int price = prefs.GetInt(TruckKey(n, truck_key::kPrice));
  int money = prefs.GetInt(key::kTotalMoney);
  // The money has to exceed the price: at a price of 5000, a total of 5000 buys nothing and 5001
  // does.
  if (!(money > price)) return;
  {
    // The money taken and the truck granted reach the save in one transaction, or neither.
    engine::PrefGroup purchase(prefs);
    prefs.SetString(TruckKey(n, truck_key::kAvailable), "true");
    prefs.SetInt(key::kTotalMoney, money - price);
  }
  SetLabel(totalmoneyui.get(), "MONEY : " + std::to_string(prefs.GetInt(key::kTotalMoney)));
  // The prefs hold the sale already when the panel hears of it, so the panel can read the new
  // state.
  if (n >= 1 && n <= static_cast<int>(truck_panels.size()))
    engine().SendMessage(truck_panels[n - 1].get(), "OnTruckbuy");
  // A bought truck is selected at once. This has to follow the purchase, because TruckSelectbut
  // returns unless the truck is marked available.
  TruckSelectbut();
  PlayButtonSound(soundbut2);
}

void Menuman::TruckSelectbut() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int n = prefs.GetInt(key::kCurrentTruckId);
  if (!state::IsTrue(prefs.GetString(TruckKey(n, truck_key::kAvailable))) ||
      state::IsTrue(prefs.GetString(TruckKey(n, truck_key::kSelected))))
    return;
  int count = static_cast<int>(truck_panels.size());
  // All flags are cleared, then one is set, so at most one listed truck is marked. The flag and
  // kSelectedTruckId say the same thing and must change together; Garagebut reads the id.
  for (int i = 1; i <= count; ++i) prefs.SetString(TruckKey(i, truck_key::kSelected), "false");
  prefs.SetString(TruckKey(n, truck_key::kSelected), "true");
  prefs.SetInt(key::kSelectedTruckId, n);
  if (n >= 1 && n <= count) engine().SendMessage(truck_panels[n - 1].get(), "OnTruckSelect");
  PlayButtonSound(soundbut2);
}

// ---- Pause -----------------------------------------------------------------------------------

void Menuman::PauseGame() {
  // Update hid the canvas when the race scene came in, so it is switched back on here.
  SetActive(menucanvas.get(), true);
  SetActive(pausemenu_panel.get(), true);
  SetActive(menu_bg.get(), true);
  ShowMoneyAndXp(true);
  SetActive(camtruck.get(), true);
  Pauseracestatus();
  // Time scale, flag and audio pause form one state. Resumebut and Backtomainmenubut undo all
  // three, and a new way out of the pause must do the same.
  engine().time().set_time_scale(0);
  RaceFlags::paused = true;
  engine::audio::SetPaused(true);
  // Found by object and method name, so renaming either breaks the call without a compile error.
  engine().SendMessageTo("AdmobMan", "Showadsnow");
}

void Menuman::Pauseracestatus() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  // Position and race time are live values from RaceFlags; the best time and medal times are
  // stored per race, so currentraceid must still name the race being run.
  int n = currentraceid;
  SetLabel(pause_positionui.get(),
           " CURRENT POSITION   " + std::to_string(RaceFlags::currentposition) + " / " + "5");
  SetLabel(pause_racetimeui.get(), " RACE TIME   " + FormatRaceTime(RaceFlags::currracetime));
  SetLabel(pause_besttimeui.get(),
           " BEST TIME   " + FormatBestTime(prefs.GetFloat(RaceKey(n, race_key::kBestTime))));
  SetLabel(pause_bronzeui.get(),
           " BRONZE MEDAL TIME   " + FormatRaceTime(prefs.GetFloat(RaceKey(n, race_key::kBronze))));
  SetLabel(pause_silverui.get(),
           " SILVER MEDAL TIME   " + FormatRaceTime(prefs.GetFloat(RaceKey(n, race_key::kSilver))));
  SetLabel(pause_goldui.get(),
           " GOLD MEDAL TIME   " + FormatRaceTime(prefs.GetFloat(RaceKey(n, race_key::kGold))));
  SetLabel(
      pause_platinumui.get(),
      " PLATINUM MEDAL TIME   " + FormatRaceTime(prefs.GetFloat(RaceKey(n, race_key::kPlatinum))));
}

void Menuman::Resumebut() {
  SetActive(menucanvas.get(), false);
  SetActive(pausemenu_panel.get(), false);
  SetActive(menu_bg.get(), false);
  ShowMoneyAndXp(false);
  SetActive(camtruck.get(), false);
  engine().time().set_time_scale(1);
  RaceFlags::paused = false;
  engine().SendMessageTo("game_man", "Resumegame");
  ApplySavedVolume();
  engine::audio::SetPaused(false);
  // Ending the global pause would let the menu music sound again, so its own source is paused for
  // the rest of the race.
  if (bgaudios) bgaudios->Pause();
}

// ---- Game over -------------------------------------------------------------------------------

void Menuman::Gameovermenu() {
  SetActive(menucanvas.get(), true);
  SetActive(gameover_panel.get(), true);
  SetActive(menu_bg.get(), true);
  Gameoverstatus();
  ShowMoneyAndXp(true);
  // The race scene goes away while the menu stays, because Start marked this object and the canvas
  // as not destroyed on load.
  engine().scenes().UnloadSceneAsync(engine().scenes().current_scene_name());
  engine::audio::SetPaused(false);
  if (bgaudios) bgaudios->Play();
}

void Menuman::Gameoverstatus() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  // Apart from the win flag, the results are read from prefs, so whatever ends the race has to
  // store them before Gameovermenu runs.
  int n = currentraceid;
  SetLabel(racewinorlooseui.get(),
           RaceFlags::racewin ? "CONGRATS ! YOU WIN " : "SORRY ! TOO SLOW ");
  SetLabel(money_earnedui.get(),
           " MONEY EARNED : " + std::to_string(prefs.GetInt(key::kMoneyEarned)));
  SetLabel(race_timeui.get(), " RACE TIME : " + FormatRaceTime(prefs.GetFloat(key::kRaceTime)));
  SetLabel(best_timeui.get(),
           " BEST TIME : " + FormatRaceTime(prefs.GetFloat(RaceKey(n, race_key::kBestTime))));
  SetLabel(medal_earnedui.get(),
           " MEDAL EARNED : " + prefs.GetString(RaceKey(n, race_key::kCurrentMedal)));
  SetLabel(driverxp_earneduiui.get(),
           " DRIVER XP EARNED : " + std::to_string(prefs.GetInt(key::kDriverXp)));
  SetLabel(totalmoneyui.get(), "MONEY : " + std::to_string(prefs.GetInt(key::kTotalMoney)));
  SetLabel(totaldriverxpui.get(),
           "DRIVER XP : " + std::to_string(prefs.GetInt(key::kTotalDriverXp)));
}

void Menuman::DoubleupMoney() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  // The offers take turns. A missing key counts as 1, so the first call stores 0 and offers money,
  // the next stores 1 and offers driver XP. The value left behind names the offer on screen, and
  // Watched_video pays by it.
  if (!prefs.HasKey(key::kDoubleUpChoice)) prefs.SetInt(key::kDoubleUpChoice, 1);
  std::string offer;
  if (prefs.GetInt(key::kDoubleUpChoice) == 1) {
    prefs.SetInt(key::kDoubleUpChoice, 0);
    offer = "WATCH VIDEO TO DOUBLE UP EARNED MONEY ?";
  } else {
    prefs.SetInt(key::kDoubleUpChoice, 1);
    offer = "WATCH VIDEO TO DOUBLE UP EARNED DRIVER XP ?";
  }
  SetActive(doublemoney_panel.get(), true);
  if (doublemoney_panel)
    if (engine::Transform* t = doublemoney_panel->transform().Find("double text"))
      SetLabel(t->game_object(), offer);
}

void Menuman::Watch_Videobut() {}

void Menuman::Watchlater_Videobut() {
  // The choice in the pref is left alone, so the next offer is for the other reward.
  SetActive(doublemoney_panel.get(), false);
}

void Menuman::Watched_video() {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  SetActive(doublemoney_panel.get(), false);
  if (prefs.GetInt(key::kDoubleUpChoice) != 0) {
    // The label shows twice the earned amount while the total is handed the amount once more: 300
    // earned shows as 600, and 300 goes to AddToTotal. kDriverXp itself keeps 300. The money
    // branch works the same way.
    int xp = prefs.GetInt(key::kDriverXp);
    SetLabel(driverxp_earneduiui.get(), " DRIVER XP EARNED : " + std::to_string(2 * xp));
    prefs.SetInt(key::kTotalDriverXp,
                 state::AddToTotal(key::kTotalDriverXp, prefs.GetInt(key::kTotalDriverXp), xp));
    SetLabel(totaldriverxpui.get(),
             "DRIVER XP : " + std::to_string(prefs.GetInt(key::kTotalDriverXp)));
  } else {
    int money = prefs.GetInt(key::kMoneyEarned);
    SetLabel(money_earnedui.get(), " MONEY EARNED : " + std::to_string(2 * money));
    prefs.SetInt(key::kTotalMoney,
                 state::AddToTotal(key::kTotalMoney, prefs.GetInt(key::kTotalMoney), money));
    SetLabel(totalmoneyui.get(), "MONEY : " + std::to_string(prefs.GetInt(key::kTotalMoney)));
  }
  PlayButtonSound(soundbut2);
}

void Menuman::Restartracebut() {
  // A restart can come from the pause menu, where time and audio stand still, so both run again
  // before the load.
  engine().time().set_time_scale(1);
  engine::audio::SetPaused(false);
  SetActive(pausemenu_panel.get(), false);
  SetActive(gameover_panel.get(), false);
  SetActive(menu_bg.get(), false);
  ShowMoneyAndXp(false);
  engine().SendMessageTo("game_man", "Hideall");
  SetActive(loadingui.get(), true);
  if (bgaudios) bgaudios->Stop();
  // The same handle as in StartRacebut, so Update drives the bar and then hides the menu for a
  // restart too.
  loadscenenew = engine().scenes().LoadSceneAsync(engine().scenes().current_scene_name());
  ApplySavedVolume();
  PlayButtonSound(soundbut1);
}

engine::Routine Menuman::DelayedUnload() {
  // The menu is already back on screen during this half second. The scene name is looked up after
  // the wait, so it is the scene current then that is unloaded.
  co_await engine::WaitSeconds(0.5);
  engine().scenes().UnloadSceneAsync(engine().scenes().current_scene_name());
  engine::Assets::Global().ReleaseUnused();
}

void Menuman::Backtomainmenubut() {
  SetActive(circuit_panel.get(), false);
  SetActive(gameover_panel.get(), false);
  SetActive(garage_panel.get(), false);
  SetActive(pausemenu_panel.get(), false);
  SetActive(mainmenu_panel.get(), true);
  SetActive(menu_bg.get(), true);
  ShowMoneyAndXp(false);
  // A paused race is still loaded behind the menu and has to be shut down; coming from the circuit
  // panel or the garage without a pause, this part is skipped.
  if (RaceFlags::paused) {
    std::string scene = engine().scenes().current_scene_name();
    if (engine::GameObject* gm = engine().Find("game_man"))
      engine().SendMessage(gm, "Hideall");
    else
      Info("game_man is not found");
    StartRoutine(DelayedUnload());
    Info("current scene name = " + scene);
    // Cleared so that the next race does not begin with this one's state; a paused flag left on
    // would also make Backbut open the pause menu.
    RaceFlags::paused = false;
    RaceFlags::racestart = false;
    RaceFlags::finished = false;
    engine().time().set_time_scale(1);
    engine::audio::SetPaused(false);
    if (bgaudios) bgaudios->Play();
  }
  ApplySavedVolume();
  PlayButtonSound(soundbut1);
}
