/*
 * Plays the game manager through whole scenes: a test builds an EndlessScene, presses its buttons
 * by calling the manager's methods, lets simulated seconds pass and reads back state, screens,
 * fader, credits and record. The tests let a moment pass before acting, so that the manager has
 * found its parts and entered the menus. Starting a run is not immediate: the fader covers the
 * screen first and the state changes when it is done, which is why StartRun waits a full second.
 */
#include "endless/game/game_manager.h"

#include <gtest/gtest.h>

#include "endless/game/keys.h"
#include "endless_scene.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/components.h"

namespace endless {
namespace {

using testing::EndlessScene;

TEST(GameManager, StartsInTheMenusWithTheCraftHiddenAndTheFaderUncovering) {
  EndlessScene s;
  s.Seconds(0.1);
  EXPECT_EQ(GameManager::instance, s.manager);
  EXPECT_EQ(GameManager::CurrentState(), GameState::InMenus);
  EXPECT_FALSE(s.player->game_object()->active_self());
  EXPECT_EQ(s.menus->CurrentScreen(), s.menus->GetScreen("MainMenu"));
  EXPECT_LT(s.fader->alpha, 1.0f);
  s.Seconds(1.0);
  EXPECT_FALSE(s.fader->game_object()->active_self());  // uncovered, then switched off
}

// Both missing names must stand in the same error line, and there must be exactly one such line.
// Pressing start and pause afterwards must change neither the state nor the time scale, and the
// 1.5 s wait is longer than a normal start takes.
TEST(GameManager, AMissingPartIsOneErrorLineAndTheModeDoesNotStart) {
  EndlessScene s({"PauseMenu", "ScreenFade"});
  s.Seconds(0.1);
  int lines = 0;
  for (const auto& line : engine::log::CapturedLines())
    if (line.level == engine::LogLevel::kError) {
      ++lines;
      EXPECT_NE(line.message.find("\"PauseMenu\""), std::string::npos) << line.message;
      EXPECT_NE(line.message.find("\"ScreenFade\""), std::string::npos) << line.message;
    }
  EXPECT_EQ(lines, 1);
  EXPECT_FALSE(s.manager->is_set_up());
  s.manager->OnStartGamePressed();
  s.manager->PauseGame();
  s.Seconds(1.5);
  EXPECT_EQ(GameManager::CurrentState(), GameState::InMenus);
  EXPECT_FLOAT_EQ(s.engine().time().time_scale(), 1.0f);
}

// The product is rounded up, not cut off: 1.5 * 25 = 37.5 credits 38, and 1.5 * 1 = 1.5 credits 2.
// Whole products such as 2 * 500 stay as they are.
TEST(GameManager, CreditAwardsAreMultipliedThenRoundedUp) {
  struct Case {
    float multiplier;
    int award;
    int credited;
  };
  const Case cases[] = {{1.5f, 25, 38}, {1.0f, 25, 25}, {2.0f, 500, 1000}, {1.5f, 1, 2},
                        {1.0f, 0, 0}};
  EndlessScene s;
  s.Seconds(0.1);
  for (const Case& c : cases) {
    // Awards add up within a race, so the sum is cleared to let each case be read alone.
    s.manager->creditsThisRace = 0;
    GameManager::SetCreditMultiplier(c.multiplier);
    GameManager::AwardCredits(c.award);
    EXPECT_EQ(GameManager::CreditsThisRace(), c.credited) << c.multiplier << " x " << c.award;
  }
}

// Two seconds in the menus at 20 units/s carry the floor about 40 units. A distance below 10 just
// after the handover therefore shows that the run began again from zero.
TEST(GameManager, ARunStartsAfterTheFadeWithTheHudAndDistanceFromZero) {
  EndlessScene s;
  s.Seconds(2.0);
  EXPECT_GT(s.level->TotalDistance(), 20.0f);  // drifting behind the menus
  s.manager->OnStartGamePressed();
  s.Seconds(0.5);
  EXPECT_EQ(GameManager::CurrentState(), GameState::InMenus);  // still covering
  s.Seconds(0.4);
  EXPECT_EQ(GameManager::CurrentState(), GameState::Playing);
  EXPECT_TRUE(s.player->game_object()->active_self());
  EXPECT_LT(s.level->TotalDistance(), 10.0f);
  EXPECT_EQ(s.menus->CurrentScreen(), nullptr);
}

// With no record to beat, the stored value follows the distance from the start, so the two are
// equal after the run's first second and the pop-up stays hidden.
TEST(GameManager, TheFirstRunEverAnnouncesNoRecordButSavesItFromTheFirstMetre) {
  EndlessScene s;
  s.Seconds(0.1);
  s.StartRun();
  s.Seconds(1.0);
  EXPECT_GT(s.Record(), 0.0f);
  EXPECT_FLOAT_EQ(s.Record(), s.level->TotalDistance());
  EXPECT_FALSE(s.popup->isShowing);
}

TEST(GameManager, PassingTheRecordAnnouncesItOnceAndKeepsRaisingIt) {
  EndlessScene s;
  s.Seconds(0.1);
  // Set before the run starts, so that there is a record to beat. At 80 units/s the craft passes
  // 50 after about 0.6 s.
  GameManager::SetRecordDistance(50);
  s.StartRun();
  s.Seconds(1.0);  // 80 m/s: past 50 m
  ASSERT_TRUE(s.popup->isShowing);
  EXPECT_EQ(s.popup->text->text, "NEW RECORD!");
  // Emptied by hand, so that a second announcement would show up as new text.
  s.popup->text->SetText("");
  const float record = s.Record();
  s.Seconds(1.0);
  EXPECT_EQ(s.popup->text->text, "");  // not announced again
  EXPECT_GT(s.Record(), record);
}

// PauseGame works from Playing and is ignored in the other three states tried here: in the menus,
// already paused, and dead. A single ResumeGame is enough after two calls to PauseGame.
TEST(GameManager, PauseActsOnlyDuringARun) {
  EndlessScene s;
  s.Seconds(0.1);
  s.manager->PauseGame();  // in the menus
  EXPECT_EQ(GameManager::CurrentState(), GameState::InMenus);
  EXPECT_FLOAT_EQ(s.engine().time().time_scale(), 1.0f);
  s.StartRun();
  s.manager->PauseGame();
  EXPECT_EQ(GameManager::CurrentState(), GameState::Paused);
  EXPECT_FLOAT_EQ(s.engine().time().time_scale(), 0.0f);
  const float distance = s.level->TotalDistance();
  s.manager->PauseGame();  // already paused
  s.Seconds(0.5);
  EXPECT_FLOAT_EQ(s.level->TotalDistance(), distance);
  EXPECT_TRUE(s.menus->GetScreen("PauseMenu")->game_object()->active_self());
  s.manager->ResumeGame();
  EXPECT_EQ(GameManager::CurrentState(), GameState::Playing);
  GameManager::OnGameOver();
  s.manager->PauseGame();  // dead
  EXPECT_EQ(GameManager::CurrentState(), GameState::Dead);
}

// OnGameOver adds the race's credits to the total at once, before the restart screen comes up.
// Leaving for the main menu drops them: the second run's 300 at multiplier 2 would have been 600,
// yet the total stays 120 and the multiplier returns to 1.
TEST(GameManager, ACrashBanksTheCreditsButAnAbandonedRunDoesNot) {
  EndlessScene s;
  s.Seconds(0.1);
  s.StartRun();
  GameManager::AwardCredits(120);
  GameManager::OnGameOver();
  EXPECT_EQ(GameManager::TotalCredits(), 120);
  EXPECT_EQ(GameManager::CurrentState(), GameState::Dead);
  s.Seconds(1.2);
  EXPECT_EQ(s.menus->CurrentScreen(), s.menus->GetScreen("RestartMenu"));

  s.StartRun();
  GameManager::SetCreditMultiplier(2);
  GameManager::AwardCredits(300);
  s.manager->PauseGame();
  s.manager->ResumeGame();  // the pause screen's MAIN MENU resumes first
  s.manager->OnShowMainMenu();
  s.Seconds(1.0);
  EXPECT_EQ(GameManager::CurrentState(), GameState::InMenus);
  EXPECT_EQ(GameManager::TotalCredits(), 120);
  EXPECT_FLOAT_EQ(s.manager->creditMultiplier, 1.0f);
}

// The fade runs on game time, so two seconds of frames at time scale zero leave the fader clear
// and the state unchanged. The press is not lost: once time flows again, the same start goes
// through.
TEST(GameManager, FadesStandStillWhileGameTimeIsStopped) {
  EndlessScene s;
  s.Seconds(1.5);
  s.engine().time().set_time_scale(0);
  s.manager->OnStartGamePressed();
  s.Seconds(2.0);
  EXPECT_EQ(GameManager::CurrentState(), GameState::InMenus);
  EXPECT_FLOAT_EQ(s.fader->alpha, 0.0f);
  s.engine().time().set_time_scale(1);
  s.Seconds(1.0);
  EXPECT_EQ(GameManager::CurrentState(), GameState::Playing);
}

TEST(GameManager, TheMotionBlurFollowsTheCraftUpToLengthTen) {
  EndlessScene s;
  auto* blur = s.engine().CreateObject("Camera")->AddComponent<engine::render::MotionBlurEffect>();
  // A value that is not zero, so that the zero read below must have been written by the manager.
  blur->set_preview_scale({1, 1, 1});
  s.Seconds(0.1);
  EXPECT_EQ(blur->preview_scale, engine::Vec3(0, 0, 0));  // the craft is hidden in the menus
  s.StartRun();
  s.player->steer = 6;
  // 0.02 s comes to one frame, as Seconds rounds 1.2 frames to the nearest whole number. The steer
  // has no time to change much before the blur is read.
  s.Seconds(0.02);
  EXPECT_NEAR(glm::length(blur->preview_scale), 10.0f, 1e-3f);
  EXPECT_GT(blur->preview_scale.x, 0.0f);
  EXPECT_FLOAT_EQ(blur->preview_scale.y, 0.0f);
  GameManager::OnGameOver();
  s.player->crashed = true;
  s.player->steer = 0;
  s.Seconds(0.02);
  EXPECT_EQ(blur->preview_scale, engine::Vec3(0, 0, 0));
}

}  // namespace
}  // namespace endless
