/*
 * Runs the mode's states (menus, playing, paused, dead) and the fader, credits, record and keys
 * that go with them. Start finds the scene's parts; if a required one is absent, set_up_ stays
 * false and the start, menu and store buttons, pausing, game over and frame updates do nothing.
 * Starting a run or returning to the menus first covers the screen with the fader, and the state
 * changes when that fade completes. Credits gather in creditsThisRace during a run and join the
 * stored total at game over.
 */
#include "endless/game/game_manager.h"

#include <cmath>
#include <vector>

#include "endless/craft/player_control.h"
#include "endless/game/game_links.h"
#include "endless/level/level_manager.h"
#include "endless/store/shop_item.h"
#include "endless/game/keys.h"
#include "endless/tween/simple_tweener.h"
#include "endless/ui/hud.h"
#include "endless/ui/info_popup.h"
#include "endless/ui/menu_screen.h"
#include "endless/ui/menu_system.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/platform/system_services.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/components.h"
#include "engine/ui/canvas.h"

namespace endless {

// The manager behind the static functions, set in Start and cleared in OnDestroy. While it is null
// the getters return null, 0 or InMenus, and the static setters and notices do nothing.
GameManager* GameManager::instance = nullptr;

namespace {
// Transition times, seconds.
constexpr float kScreenFade = 0.5f;   // screens through the stack
constexpr float kPauseFade = 0.3f;    // the pause screen
constexpr float kCoverFade = 0.8f;    // the fader covering the screen before a state change
constexpr float kRevealMenus = 1.0f;  // the fader uncovering the menus
constexpr float kRevealRun = 0.4f;    // the fader uncovering a run
constexpr float kRestartDelay = 1.0f;  // crash to restart screen, game time
constexpr float kMaxBlur = 10.0f;      // longest motion-blur preview vector

GameManager* Live() { return GameManager::instance; }
}  // namespace

void GameManager::Reflect(engine::TypeBuilder<GameManager>& t) {
  t.Field("disableMenuBlurOnMobile", &GameManager::disableMenuBlurOnMobile);
  t.Field("disableMotionBlurOnMobile", &GameManager::disableMotionBlurOnMobile);
  t.Property("state", &GameManager::state);
  t.Property("player", &GameManager::player);
  t.Property("levelManager", &GameManager::levelManager);
  t.Property("menuSystem", &GameManager::menuSystem);
  t.Property("mainMenu", &GameManager::mainMenu);
  t.Property("pauseMenu", &GameManager::pauseMenu);
  t.Property("restartMenu", &GameManager::restartMenu);
  t.Property("storeMenu", &GameManager::storeMenu);
  t.Property("infoPopup", &GameManager::infoPopup);
  t.Property("screenFade", &GameManager::screenFade);
  t.Property("motionBlur", &GameManager::motionBlur);
  t.Property("screenBlur", &GameManager::screenBlur);
  t.Property("creditMultiplier", &GameManager::creditMultiplier);
  t.Property("creditsThisRace", &GameManager::creditsThisRace);
  t.Property("targetDistance", &GameManager::targetDistance);
  t.Property("brokenRecord", &GameManager::brokenRecord);
  t.Static("instance", &GameManager::instance);
  t.Static("CurrentState", &GameManager::CurrentState);
  t.Static("RecordDistance", &GameManager::RecordDistance);
  t.Static("TotalCredits", &GameManager::TotalCredits);
  t.Static("CreditsThisRace", &GameManager::CreditsThisRace);
  t.Operation("OnStartGamePressed", &GameManager::OnStartGamePressed);
  t.Operation("OnShowMainMenu", &GameManager::OnShowMainMenu);
  t.Operation("OnShowStorePressed", &GameManager::OnShowStorePressed);
  t.Operation("PauseGame", &GameManager::PauseGame);
  t.Operation("ResumeGame", &GameManager::ResumeGame);
  t.Operation("ClearInventory", &GameManager::ClearInventory);
  t.Operation("OnGameOver", &GameManager::GameOver);
}

// ---- Class-level accessors and operations ------------------------------------------------

PlayerControl* GameManager::Player() { return Live() ? Live()->player.get() : nullptr; }
LevelManager* GameManager::LevelManager() {
  return Live() ? Live()->levelManager.get() : nullptr;
}
MenuSystem* GameManager::MenuSystem() { return Live() ? Live()->menuSystem.get() : nullptr; }
GameState GameManager::CurrentState() { return Live() ? Live()->state : GameState::InMenus; }

float GameManager::RecordDistance() {
  return Live() ? engine::PrefStore::Of(Live()->engine()).GetFloat(kRecordDistanceKey) : 0.0f;
}
void GameManager::SetRecordDistance(float metres) {
  if (Live()) engine::PrefStore::Of(Live()->engine()).SetFloat(kRecordDistanceKey, metres);
}
int GameManager::TotalCredits() {
  return Live() ? engine::PrefStore::Of(Live()->engine()).GetInt(kTotalCreditsKey) : 0;
}
void GameManager::SetTotalCredits(int credits) {
  if (Live()) engine::PrefStore::Of(Live()->engine()).SetInt(kTotalCreditsKey, credits);
}
int GameManager::CreditsThisRace() { return Live() ? Live()->creditsThisRace : 0; }

void GameManager::SetCreditMultiplier(float multiplier) {
  if (Live()) Live()->creditMultiplier = multiplier;
}

void GameManager::AwardCredits(int credit) {
  if (!Live()) return;
  const float product = Live()->creditMultiplier * static_cast<float>(credit);
  // Rounds up at each award, not on the sum: at multiplier 1.5 three awards of 1 add 2 each, 6 in
  // all, where rounding the sum 4.5 would give 5.
  Live()->creditsThisRace += static_cast<int>(std::ceil(product));
}

void GameManager::ShowInfo(const std::string& msg) {
  if (!Live() || !Live()->infoPopup) return;
  engine::log::Info("info popup: " + msg);
  Live()->infoPopup->ShowMessage(msg, 2.0f, 0.3f);
}

void GameManager::ShowCountdown(const std::string& msg, float duration, float fadeTime) {
  if (Live() && Live()->infoPopup) Live()->infoPopup->ShowCountdown(msg, duration, fadeTime);
}

void GameManager::OnGameOver() {
  if (Live()) Live()->GameOver();
}

// ---- Start-up ----------------------------------------------------------------------------

void GameManager::Start() {
  // Set before the lookup, so the static functions reach this manager even when the scene turns
  // out incomplete.
  instance = this;
  if (!LookUpScene()) return;
  // The fader starts opaque and hides the set-up; OnEnterStateMenus fades it out at the end.
  screenFade->alpha = 1;
  creditMultiplier = 1;
  CheckStoreItemIds();
  SetUpScreenEffects();
  // Raised only after a complete lookup. The state functions rely on that: they use player,
  // levelManager and menuSystem without testing them.
  set_up_ = true;
  OnEnterStateMenus();
}

// Gathers everything that is absent before reporting, so one error line names all the gaps. The
// two blur effects are optional and do not count.
bool GameManager::LookUpScene() {
  engine::Engine& e = engine();
  player = e.FindObjectOfType<PlayerControl>(true);
  // Inside this class LevelManager and MenuSystem name the static functions, so the types need the
  // endless:: prefix.
  levelManager = e.FindObjectOfType<endless::LevelManager>(true);
  menuSystem = e.FindObjectOfType<endless::MenuSystem>(true);
  std::vector<std::string> missing;
  if (!player) missing.push_back("a craft (PlayerControl)");
  if (!levelManager) missing.push_back("a level generator (LevelManager)");
  if (!menuSystem) missing.push_back("a screen stack (MenuSystem)");
  // Screens are looked up through the stack; without a stack the error names just the stack and
  // not its four screens as well.
  if (endless::MenuSystem* stack = menuSystem.get()) {
    mainMenu = stack->GetScreen("MainMenu");
    pauseMenu = stack->GetScreen("PauseMenu");
    restartMenu = stack->GetScreen("RestartMenu");
    storeMenu = stack->GetScreen("StoreMenu");
    for (auto [ref, name] : {std::pair{&mainMenu, "MainMenu"}, {&pauseMenu, "PauseMenu"},
                             {&restartMenu, "RestartMenu"}, {&storeMenu, "StoreMenu"}})
      if (!*ref) missing.push_back(std::string("the screen \"") + name + "\"");
  }
  engine::GameObject* fader = e.Find("ScreenFade");
  screenFade = fader ? fader->GetComponent<engine::ui::CanvasGroup>() : nullptr;
  if (!screenFade) missing.push_back("an active screen fader \"ScreenFade\" with an opacity group");
  infoPopup = e.FindObjectOfType<InfoPopup>(true);
  if (!infoPopup) missing.push_back("an info pop-up (InfoPopup)");
  motionBlur = e.FindObjectOfType<engine::render::MotionBlurEffect>(true);
  screenBlur = e.FindObjectOfType<engine::render::BlurEffect>(true);
  if (missing.empty()) return true;
  std::string line = "GameManager: the endless-run mode cannot start: the scene lacks ";
  for (size_t i = 0; i < missing.size(); ++i) line += (i ? ", " : "") + missing[i];
  engine::log::Error(line);
  return false;
}

// Compares each ID with those before it and stops at the first match, so an ID used three times is
// reported twice. Duplicates are only logged; the items stay in use.
void GameManager::CheckStoreItemIds() {
  std::vector<std::string> seen;
  for (ShopItem* item : game_links::StoreItems(engine())) {
    const std::string& id = item->itemID;
    for (const std::string& s : seen)
      if (s == id) {
        engine::log::Error("Two Shop Items Have the ID " + id +
                           ". Please make sure all items have a unique ID string");
        break;
      }
    seen.push_back(id);
  }
}

void GameManager::SetUpScreenEffects() {
  const bool mobile = engine::platform::IsMobile(engine());
  if (auto* blur = motionBlur.get()) {
    blur->set_preview_scale({0, 0, 0});
    if (mobile && disableMotionBlurOnMobile) blur->set_enabled(false);
  }
  if (auto* blur = screenBlur.get(); blur && mobile && disableMenuBlurOnMobile) {
    blur->set_enabled(false);
    // Dropping the reference is what keeps the blur off: OnEnterStateMenus enables the effect
    // again whenever screenBlur is set.
    screenBlur.reset();
  }
  if (mobile)
    if (auto* aa = engine().FindObjectOfType<engine::render::Antialiasing>()) aa->set_enabled(false);
}

// ---- States ------------------------------------------------------------------------------

void GameManager::OnEnterStateMenus() {
  menuSystem->ShowScreen(mainMenu.get(), kScreenFade);
  // Hiding the craft also stops the motion blur, because UpdateMotionBlur treats an inactive craft
  // as not flying.
  player->game_object()->SetActive(false);
  levelManager->Reset();
  creditMultiplier = 1;
  state = GameState::InMenus;
  if (auto* blur = screenBlur.get()) blur->set_enabled(true);
  game_links::PlayMusic(engine(), "IntroLoop");
  ScreenFaderFadeOut(kRevealMenus);
}

void GameManager::OnEnterStateGame() {
  if (endless::HUD* hud = menuSystem->HUD()) hud->Show();
  if (auto* blur = screenBlur.get()) blur->set_enabled(false);
  // A crash leaves the craft inactive and marked as crashed, so a new run needs both the
  // activation and the Reset.
  player->game_object()->SetActive(true);
  player->Reset();
  creditMultiplier = 1;
  creditsThisRace = 0;
  // Comes after the resets above, so that a multiplier or credits set by an item at this point
  // would not be overwritten.
  for (ShopItem* item : game_links::StoreItems(engine())) item->OnGameStarted();
  targetDistance = RecordDistance();
  // Without a stored record the flag starts true, and the first run raises the record with no
  // pop-up. With a record of 500 the pop-up comes once, on passing 500.
  brokenRecord = targetDistance == 0;
  levelManager->Reset();
  levelManager->SetCurrentSectionIndex(levelManager->startSectionIndex);
  state = GameState::Playing;
  game_links::PlayMusic(engine(), "GameLoop");
  ScreenFaderFadeOut(kRevealRun);
}

void GameManager::OnEnterStateDeath() { menuSystem->ShowScreen(restartMenu.get(), kScreenFade); }

engine::Routine GameManager::ShowRestartScreenAfter(float seconds) {
  co_await engine::WaitSeconds(seconds);
  // The state can change during the wait, for example when the menus are entered; the restart
  // screen must not appear over them.
  if (state == GameState::Dead) OnEnterStateDeath();
}

void GameManager::GameOver() {
  if (!set_up_) return;
  const float distance = levelManager->TotalDistance();
  // UpdateRecord stores the distance only while playing and once a frame; this catches whatever
  // was covered since its last call.
  if (distance > RecordDistance()) SetRecordDistance(distance);
  // creditsThisRace is not cleared here but when the next run starts, so the run's credits can
  // still be read while dead.
  SetTotalCredits(TotalCredits() + creditsThisRace);
  game_links::CancelAllPowerups(engine());
  // Must be set before the routine below finishes its wait, since the routine shows the restart
  // screen only in this state.
  state = GameState::Dead;
  if (endless::HUD* hud = menuSystem->HUD()) hud->Hide();
  game_links::PauseMusic(engine(), 0.2f);
  StartRoutine(ShowRestartScreenAfter(kRestartDelay));
}

// ---- Buttons -----------------------------------------------------------------------------

void GameManager::OnStartGamePressed() {
  if (!set_up_) return;
  game_links::PlaySfx(engine(), "ButtonPress");
  menuSystem->ExitAll(kScreenFade);
  // The old state holds until the screen is covered, 0.8 s later. The callback holds a reference
  // and tests it, in case the manager is gone by then.
  ScreenFaderFadeIn(kCoverFade, [self = engine::Ref<GameManager>(this)] {
    if (GameManager* m = self.get()) m->OnEnterStateGame();
  });
}

void GameManager::OnShowMainMenu() {
  if (!set_up_) return;
  game_links::PlaySfx(engine(), "ButtonPress");
  menuSystem->ExitAll(kScreenFade);
  // The craft is hidden and the level reset only in the callback, so neither change is seen by the
  // player.
  ScreenFaderFadeIn(kCoverFade, [self = engine::Ref<GameManager>(this)] {
    if (GameManager* m = self.get()) m->OnEnterStateMenus();
  });
}

void GameManager::OnShowStorePressed() {
  if (!set_up_) return;
  game_links::PlaySfx(engine(), "ButtonPress");
  // The store is one more screen on the stack: the state stays as it is and the fader is not used.
  menuSystem->ShowScreen(storeMenu.get(), kScreenFade);
}

void GameManager::ClearInventory() {
  for (ShopItem* item : game_links::StoreItems(engine())) item->RemoveFromInventory();
}

void GameManager::PauseGame() {
  // Space, the back key and a loss of focus all end up here; the state test makes a second call do
  // nothing.
  if (!set_up_ || state != GameState::Playing) return;
  // A pause in the first moments of a run would freeze the fader half over the game and the
  // pause screen (it runs on game time and covers everything): the reveal ends at once.
  if (engine::ui::CanvasGroup* fader = screenFade.get();
      fader && fader->game_object()->active_self()) {
    // Removing the tween also drops its completion, which would have hidden the fader, so the
    // lines below do that themselves.
    SimpleTween::SimpleTweener::RemoveTween(fade_tween_);
    fade_tween_.reset();
    fader->alpha = 0;
    fader->game_object()->SetActive(false);
  }
  // Whatever moves by delta_time stops here, including the fader.
  engine().time().set_time_scale(0);
  state = GameState::Paused;
  game_links::PlaySfx(engine(), "Pause");
  game_links::PauseMusic(engine(), 0.5f);
  // Shown directly and not through the stack, so ResumeGame has to hide it and HandleKeys looks at
  // it apart from CurrentScreen.
  pauseMenu->Show(kPauseFade, TransitionDirection::Forward, {});
}

void GameManager::ResumeGame() {
  if (!set_up_) return;
  engine().time().set_time_scale(1);
  state = GameState::Playing;
  game_links::PlaySfx(engine(), "Pause");
  game_links::UnpauseMusic(engine());
  pauseMenu->Hide(kPauseFade, TransitionDirection::Back, {});
}

// ---- Screen fader ------------------------------------------------------------------------

void GameManager::ScreenFaderFadeIn(float time, std::function<void()> onCompleted) {
  engine::ui::CanvasGroup* fader = screenFade.get();
  // Without a fader onCompleted is dropped, and the state change waiting in it does not take
  // place.
  if (!fader) return;
  // A fade still running would fight this one (and its completion would hide the fader
  // or enter a state twice): the latest fade wins.
  if (fade_tween_) SimpleTween::SimpleTweener::RemoveTween(fade_tween_);
  // The fader must be active to cover anything, and ScreenFaderFadeOut returns at once on an
  // inactive one.
  fader->game_object()->SetActive(true);
  fader->alpha = 0;
  engine::Ref<engine::ui::CanvasGroup> target = fader;
  // The accessors test their reference: a fader that has gone reads as the end value 1 and is no
  // longer written.
  fade_tween_ = SimpleTween::SimpleTweener::AddTween<float>(
                    fader, [target] { return target ? target->alpha : 1.0f; },
                    [target](float a) {
                      if (auto* g = target.get()) g->alpha = a;
                    },
                    1.0f, time)
                    ->OnCompleted(std::move(onCompleted));
}

void GameManager::ScreenFaderFadeOut(float time) {
  engine::ui::CanvasGroup* fader = screenFade.get();
  if (!fader || !fader->game_object()->active_self()) return;
  if (fade_tween_) SimpleTween::SimpleTweener::RemoveTween(fade_tween_);
  engine::Ref<engine::ui::CanvasGroup> target = fader;
  fade_tween_ = SimpleTween::SimpleTweener::AddTween<float>(
                    fader, [target] { return target ? target->alpha : 0.0f; },
                    [target](float a) {
                      if (auto* g = target.get()) g->alpha = a;
                    },
                    0.0f, time)
                    ->OnCompleted([target] {
                      // Switched off and not just left transparent, because PauseGame and
                      // ScreenFaderFadeOut take an active fader as one still in use.
                      if (auto* g = target.get()) g->game_object()->SetActive(false);
                    });
}

// ---- Every frame -------------------------------------------------------------------------

void GameManager::Update() {
  if (!set_up_) return;
  UpdateMotionBlur();
  if (state == GameState::Playing) UpdateRecord();
  HandleKeys();
}

void GameManager::UpdateMotionBlur() {
  auto* blur = motionBlur.get();
  if (!blur || !player) return;
  // A hidden craft (the menus) is not flying: the floor only drifts, so nothing blurs.
  const bool flying = player->game_object()->active_self();
  engine::Vec3 v = flying ? engine::Vec3{player->steer, 0, player->Speed()} : engine::Vec3{0};
  const float length = glm::length(v);
  // Shortens the vector but keeps its direction: steer 0 and speed 80 give length 80, scaled to
  // 10. A zero vector fails the test and so never reaches the division.
  if (length > kMaxBlur) v *= kMaxBlur / length;
  blur->set_preview_scale(v);
}

void GameManager::UpdateRecord() {
  const float distance = levelManager->TotalDistance();
  if (distance <= targetDistance) return;
  if (!brokenRecord) {
    ShowInfo("NEW RECORD!");
    if (endless::HUD* hud = menuSystem->HUD()) hud->OnNewRecord();
    brokenRecord = true;
  }
  // targetDistance keeps the record from the start of the run, so every frame beyond it stores the
  // growing distance, while brokenRecord limits the pop-up to one.
  SetRecordDistance(distance);
}

void GameManager::HandleKeys() {
  auto* input = engine::input::InputSystem::Of(engine());
  if (!input) return;
  MenuScreen* pause = pauseMenu.get();
  // Blocks Space for as long as the pause screen's object is active, even if the state is already
  // Playing again.
  const bool pause_up = pause && pause->game_object()->active_self();
  if (state == GameState::Playing && input->GetKeyUp(engine::input::Key::kSpace) && !pause_up)
    PauseGame();
  if (!input->GetKeyDown(engine::input::Key::kEscape)) return;
  // The back key: pauses a run; otherwise presses the back button of what is up.
  if (state == GameState::Playing) {
    PauseGame();
  } else if (state == GameState::Paused) {
    if (pause) pause->PressBack();
  } else if (MenuScreen* current = menuSystem->CurrentScreen()) {
    current->PressBack();
  }
}

void GameManager::OnApplicationFocus(bool has_focus) {
  // Regaining focus does not resume the run; that is left to the player.
  if (!has_focus) PauseGame();
}

void GameManager::OnDestroy() {
  // Another manager may have taken over instance in its own Start; that one must stay in place.
  if (instance == this) instance = nullptr;
}

}  // namespace endless
