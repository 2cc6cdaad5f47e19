// GameManager: the spine of the endless-run mode, one per scene ("GameManager").
//
// Owns the game state and runs the loop main menu -> run -> crash -> restart screen -> (run
// again or main menu); keeps the record distance and the credit balance in the preference
// store (read and written on every access, never cached); fades the whole screen through the
// "ScreenFade" opacity group between states; pauses and resumes the run (game-time scale 0
// and 1); feeds the camera's motion blur from the craft and switches the menu blur.
//
// Start (after every component of the scene woke) looks up the craft, the level generator,
// the screen stack, the four screens "MainMenu", "PauseMenu", "RestartMenu", "StoreMenu",
// the fader and the info pop-up. A missing one is a scene set-up fault: one error line names
// everything missing, the manager stays inert and the mode does not start.
//
// Other parts reach the manager through its class-level accessors and operations, which
// read through `instance` (null before the manager started and after its scene went); they
// do nothing (or read zero) without one. Keys: the space bar (released) pauses a run and
// never resumes; the back key pauses a run and presses the current screen's back button
// otherwise; losing the app focus pauses a run. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "endless/game/game_state.h"
#include "endless/tween/tween.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"

namespace engine::render {
class BlurEffect;
class MotionBlurEffect;
}  // namespace engine::render
namespace engine::ui {
class CanvasGroup;
}

namespace endless {

class LevelManager;
class MenuSystem;
class PlayerControl;
class MenuScreen;
class InfoPopup;

class GameManager : public engine::Component {
  ENGINE_COMPONENT(GameManager)
 public:
  // Settings.
  bool disableMenuBlurOnMobile = false;   // phones and tablets: menu blur off for good
  bool disableMotionBlurOnMobile = true;  // phones and tablets: motion blur off

  // State.
  GameState state = GameState::InMenus;
  engine::Ref<PlayerControl> player;
  engine::Ref<endless::LevelManager> levelManager;
  engine::Ref<endless::MenuSystem> menuSystem;
  engine::Ref<MenuScreen> mainMenu;
  engine::Ref<MenuScreen> pauseMenu;
  engine::Ref<MenuScreen> restartMenu;
  engine::Ref<MenuScreen> storeMenu;
  engine::Ref<InfoPopup> infoPopup;
  engine::Ref<engine::ui::CanvasGroup> screenFade;
  engine::Ref<engine::render::MotionBlurEffect> motionBlur;  // may be absent
  engine::Ref<engine::render::BlurEffect> screenBlur;        // may be absent
  float creditMultiplier = 1.0f;  // applied to every credit award of the run
  int creditsThisRace = 0;
  float targetDistance = 0;  // the record as it stood when the run began, metres
  bool brokenRecord = false;  // the record announcement is made (or there was none to beat)

  // The scene's one manager, set first thing in Start; null without one.
  static GameManager* instance;

  // ---- Class-level accessors ------------------------------------------------------------
  static PlayerControl* Player();
  static endless::LevelManager* LevelManager();
  static class MenuSystem* MenuSystem();
  // InMenus when no manager runs.
  static GameState CurrentState();
  // The "RecordDistance" preference of the manager's engine (0 without a manager); writing
  // stores it at once.
  static float RecordDistance();
  static void SetRecordDistance(float metres);
  // The "TotalCredits" preference; writing stores it at once.
  static int TotalCredits();
  static void SetTotalCredits(int credits);
  static int CreditsThisRace();

  // ---- Class-level operations -----------------------------------------------------------
  static void SetCreditMultiplier(float multiplier);
  // creditsThisRace += ceil(creditMultiplier * credit), the product in 32-bit float.
  static void AwardCredits(int credit);
  // The message in the info pop-up for 2 s with 0.3 s fades; logged as "info popup: MSG".
  static void ShowInfo(const std::string& msg);
  static void ShowCountdown(const std::string& msg, float duration, float fadeTime);
  // The craft calls it when it crashes: the run ends (GameOver).
  static void OnGameOver();

  // ---- Screen buttons (bound in the scene) -----------------------------------------------
  // Starts a run (also a restart) after a 0.8 s fade-in; the screens close.
  void OnStartGamePressed();
  // Back to the main menu after a 0.8 s fade-in.
  void OnShowMainMenu();
  void OnShowStorePressed();
  // Only in Playing: time scale 0, pause screen up.
  void PauseGame();
  // Time scale 1, pause screen down (no state check: bound to the pause screen).
  void ResumeGame();
  // Every store item leaves the inventory.
  void ClearInventory();

  // ---- Screen fader ---------------------------------------------------------------------
  // Covers the screen over `time` s of game time, then calls `onCompleted`.
  void ScreenFaderFadeIn(float time, std::function<void()> onCompleted);
  // Uncovers the screen over `time` s, then deactivates the fader; nothing when inactive.
  void ScreenFaderFadeOut(float time);

  // Ends the run: record, credits, power-ups off, HUD out, restart screen 1 s later.
  void GameOver();
  // True when Start found every object the mode needs.
  bool is_set_up() const { return set_up_; }

  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool has_focus) override;
  void OnDestroy() override;

 private:
  bool LookUpScene();
  void CheckStoreItemIds();
  void SetUpScreenEffects();
  void OnEnterStateMenus();
  void OnEnterStateGame();
  void OnEnterStateDeath();
  void UpdateMotionBlur();
  void UpdateRecord();
  void HandleKeys();
  engine::Routine ShowRestartScreenAfter(float seconds);

  bool set_up_ = false;
  SimpleTween::TweenPtr fade_tween_;  // the fader's running tween, replaced by every new fade
};

}  // namespace endless
