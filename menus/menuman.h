// Menuman: the menu controller on "menuman". Runs every screen outside the race itself:
// main menu, settings, quit confirmation, race selection, garage, and the pause and game-over
// screens shown over a running race scene; seeds the saved game state; plays the background
// music and the button sounds; loads race scenes behind the loading bar.
//
// Buttons and widgets call its public operations by name (bindings in the scene); the race
// manager reaches it with the messages "PauseGame" and "Gameovermenu". It survives scene
// loads together with the menu canvas. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"
#include "engine/core/scene_manager.h"
#include "state/race_flags.h"

namespace engine::audio {
class AudioSource;
}
namespace engine::ui {
class ImageGraphic;
}

class Menuman : public engine::Component, public state::MenuFlags {
  ENGINE_COMPONENT(Menuman)
 public:
  using Object = engine::Ref<engine::GameObject>;

  // Settings, in declaration order.
  Object menu_bg = nullptr;
  Object menucanvas = nullptr;
  Object mainmenu_panel = nullptr;
  Object circuit_panel = nullptr;
  Object gameover_panel = nullptr;
  Object garage_panel = nullptr;
  Object pausemenu_panel = nullptr;
  Object settingmenu_panel = nullptr;
  Object quit_panel = nullptr;
  Object doublemoney_panel = nullptr;
  std::vector<Object> race_panels;
  Object changeracenextuibut = nullptr;
  Object changeraceprevuibut = nullptr;
  Object racewinorlooseui = nullptr;
  Object money_earnedui = nullptr;
  Object race_timeui = nullptr;
  Object best_timeui = nullptr;
  Object medal_earnedui = nullptr;
  Object driverxp_earneduiui = nullptr;
  std::vector<Object> truck_panels;
  Object changetrucknextuibut = nullptr;
  Object changetruckprevuibut = nullptr;
  Object totalmoneyui = nullptr;
  Object totaldriverxpui = nullptr;
  Object pause_positionui = nullptr;
  Object pause_racetimeui = nullptr;
  Object pause_besttimeui = nullptr;
  Object pause_bronzeui = nullptr;
  Object pause_silverui = nullptr;
  Object pause_goldui = nullptr;
  Object pause_platinumui = nullptr;
  Object soundsliderui = nullptr;
  Object kmtoggleui = nullptr;
  Object miletoggleui = nullptr;
  Object loadingui = nullptr;
  Object camtruck = nullptr;
  engine::AssetRef<engine::audio::AudioClip> soundbut1;
  engine::AssetRef<engine::audio::AudioClip> soundbut2;

  // Run-time state.
  std::shared_ptr<const engine::AsyncOperation> loadscenenew;
  engine::Ref<engine::audio::AudioSource> bgaudios;
  engine::Ref<engine::ui::ImageGraphic> loadingbarui_image;

  // Main menu and settings.
  void LetsRacebut();
  void StartRacebut();
  void QuitYesbut();
  void QuitNobut();
  void Ratebut();
  void Privacypolicy();
  void Settingbut();
  void Backbut();
  void SoundSlider();
  void SpeedometerkmToggle();
  void SpeedometermileToggle();
  // Race selection.
  void ChangeRaceNext();
  void ChangeRacePrev();
  // Garage.
  void Garagebut();
  void ChangeTruckNext();
  void ChangeTruckPrev();
  void TruckBuybut();
  void TruckSelectbut();
  // Pause and game over.
  void PauseGame();
  void Pauseracestatus();
  void Resumebut();
  void Gameovermenu();
  void Gameoverstatus();
  void DoubleupMoney();
  void Watch_Videobut();
  void Watchlater_Videobut();
  void Watched_video();
  void Restartracebut();
  void Backtomainmenubut();

  // Scene number (1..5) of a race number; 0 outside 1..20.
  static int SceneNumberOfRace(int race);

  void Start() override;
  void Update() override;

 private:
  engine::Routine DelayedUnload();
  void PlayButtonSound(const engine::AssetRef<engine::audio::AudioClip>& clip);
  void ShowMoneyAndXp(bool show);
  void ApplySavedVolume();
  void ShowTruckPanel(int index);
};
