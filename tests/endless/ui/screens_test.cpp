/*
 * Runs the menus, the restart screen and the info popup inside a whole EndlessScene. A test starts
 * a transition or message, moves time on with Seconds and then reads active flags, alphas and
 * texts. Because the effects take time, the checks sit at chosen moments within a phase and just
 * after it, so a changed fade or delay shifts what they see.
 */
#include <gtest/gtest.h>

#include <vector>

#include "endless/ui/hud.h"
#include "endless/ui/menu_system.h"
#include "endless/ui/restart_menu.h"
#include "tests/endless/game/endless_scene.h"

namespace endless {
namespace {

using testing::EndlessScene;

bool Shown(MenuScreen* s) { return s->game_object()->active_self(); }
float Alpha(MenuScreen* s) { return s->OpacityGroup()->alpha; }

class Screens : public ::testing::Test {
 protected:
  // The tests begin with the main menu fully shown: the extra second lets its opening fade end, or
  // the first alpha and visibility checks would catch it halfway.
  void SetUp() override {
    s.Seconds(0.1);
    main_menu = s.menus->GetScreen("MainMenu");
    store = s.menus->GetScreen("StoreMenu");
    s.Seconds(1.0);  // the main menu is up
  }
  EndlessScene s;
  MenuScreen* main_menu = nullptr;
  MenuScreen* store = nullptr;
};

TEST_F(Screens, OnlyTheCurrentScreenStaysActiveAfterStart) {
  EXPECT_TRUE(Shown(main_menu));
  EXPECT_FLOAT_EQ(Alpha(main_menu), 1.0f);
  for (const char* name : {"PauseMenu", "RestartMenu", "StoreMenu"})
    EXPECT_FALSE(Shown(s.menus->GetScreen(name))) << name;
  EXPECT_EQ(s.menus->GetScreen("NoSuchScreen"), nullptr);
}

TEST_F(Screens, ANewScreenShowsOnlyAfterTheOldOneHasHidden) {
  int done = 0;
  // The fade time applies to each half: the main menu takes 0.5 s to hide, then the store takes
  // 0.5 s to show. The checks fall at 0.25 s (still hiding), 0.6 s (swapped, still fading in) and
  // 1.1 s (finished).
  s.menus->ShowScreen(store, 0.5f, [&] { ++done; });
  s.Seconds(0.25);
  EXPECT_TRUE(Shown(main_menu));
  EXPECT_FALSE(Shown(store));
  s.Seconds(0.35);
  EXPECT_FALSE(Shown(main_menu));
  EXPECT_TRUE(Shown(store));
  // The callback belongs to the end of the new screen's fade, not to the moment of the swap.
  EXPECT_EQ(done, 0);
  s.Seconds(0.5);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(Alpha(store), 1.0f);
  EXPECT_EQ(store->rectXfm->anchored_position, engine::Vec2(0, 0));
  s.menus->GoBack(0.5f);
  s.Seconds(1.1);
  EXPECT_TRUE(Shown(main_menu));
  EXPECT_FALSE(Shown(store));
}

TEST_F(Screens, AFadeOfZeroActsAtOnceAndTransitionsRunWhileGameTimeStands) {
  int done = 0;
  // No time passes before the checks, so with a fade of 0 both the hiding and the callback must
  // happen inside the call.
  s.menus->ExitAll(0, [&] { ++done; });
  EXPECT_FALSE(Shown(main_menu));
  EXPECT_EQ(done, 1);
  // With the time scale at 0, only transitions that follow real time can finish. ExitAll left no
  // screen to hide, so the store needs just its own 0.3 s.
  s.engine().time().set_time_scale(0);
  s.menus->ShowScreen(store, 0.3f, [&] { ++done; });
  s.Seconds(0.4);
  EXPECT_EQ(done, 2);
  EXPECT_FLOAT_EQ(Alpha(store), 1.0f);
}

TEST_F(Screens, EmptyHistoriesNeverCallBack) {
  // Empties the history first; after that none of the three calls has a screen to hide or show,
  // and each drops its callback instead of running it.
  s.menus->ExitAll(0);
  int done = 0;
  s.menus->ExitAll(0.5f, [&] { ++done; });
  s.menus->GoBack(0.5f, [&] { ++done; });
  s.menus->ShowScreen(nullptr, 0.5f, [&] { ++done; });
  s.Seconds(1.0);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(engine::log::CaptureContains("Attempting to show null Menu Screen"));
}

TEST_F(Screens, TheRestartScreenCountsUpDistanceRecordAndCreditsInTurn) {
  // The record of 200 lies above the distance of 123.25, which selects the normal panel and not
  // the new record one.
  GameManager::SetRecordDistance(200);
  s.level->SetTotalDistance(123.25f);
  s.manager->creditsThisRace = 40;
  s.menus->ExitAll(0);
  s.restart->Show(0.5f, TransitionDirection::Forward, {});
  auto text = [](const engine::Ref<engine::ui::Text>& t) { return t->text; };
  // Every count shows its start at once and counts after its delay.
  EXPECT_EQ(text(s.restart->distanceText), "0m");
  EXPECT_EQ(text(s.restart->creditScoreText), "+0");
  EXPECT_FLOAT_EQ(s.restart->normalScreen->alpha, 1.0f);
  EXPECT_FLOAT_EQ(s.restart->newRecordScreen->alpha, 0.0f);
  // The counts run one after another: at 0.75 s the distance is done while the record is short of
  // 200 and the credits have not begun; by 1.75 s all three have ended.
  s.Seconds(0.75);
  EXPECT_EQ(text(s.restart->distanceText), "124m");
  EXPECT_NE(text(s.restart->oldRecordText), "200m");
  EXPECT_EQ(text(s.restart->creditScoreText), "+0");
  s.Seconds(1.0);
  EXPECT_EQ(text(s.restart->oldRecordText), "200m");
  EXPECT_EQ(text(s.restart->creditScoreText), "+40");
  s.Seconds(1.0);  // the kicks are over: every text is back at its size
  EXPECT_EQ(s.restart->distanceText->transform()->local_scale(), engine::Vec3(1, 1, 1));

  // Shown back, it keeps what it showed.
  s.level->SetTotalDistance(5);
  // Going back must not read the level again, or the new distance would show as 5m.
  s.restart->Show(0, TransitionDirection::Back, {});
  s.Seconds(1.0);
  EXPECT_EQ(text(s.restart->distanceText), "124m");
}

TEST(MetresText, RoundsUpToWholeMetres) {
  const std::pair<float, const char*> cases[] = {{0, "0m"}, {0.2f, "1m"}, {123.25f, "124m"},
                                                 {200, "200m"}};
  for (auto [metres, text] : cases) EXPECT_EQ(MetresText(metres), text) << metres;
}

TEST(InfoPopup, ASecondMessageReplacesTheFirstAndRunsItsFullTime) {
  EndlessScene s;
  s.Seconds(0.1);
  GameManager::ShowInfo("first");
  s.Seconds(0.5);
  GameManager::ShowInfo("second");
  EXPECT_EQ(s.popup->text->text, "second");
  // The second message is still up 2.5 s after it was sent. Had the first one's timer gone on, the
  // popup would have closed 0.5 s too early and failed here.
  s.Seconds(2.5);
  EXPECT_TRUE(s.popup->isShowing);
  s.Seconds(0.2);
  EXPECT_FALSE(s.popup->isShowing);
  EXPECT_FLOAT_EQ(s.popup->opacityGroup->alpha, 0.0f);
}

TEST(InfoPopup, TheCountdownBarStaysFullForTheFadeThenEmptiesOverTheDuration) {
  EndlessScene s;
  s.Seconds(0.1);
  // The 2 s countdown starts after the 0.4 s fade: the bar is full at 0.35 s, half empty at 1.4 s
  // (0.4 + 1.0) and empty by 2.5 s, past the end at 2.4 s.
  GameManager::ShowCountdown("SLOW MOTION +200", 2.0f, 0.4f);
  auto bar = [&] { return s.popup->countdownProgress->transform()->local_scale().x; };
  EXPECT_FLOAT_EQ(s.popup->countdown->alpha, 1.0f);
  s.Seconds(0.35);
  EXPECT_FLOAT_EQ(bar(), 1.0f);
  s.Seconds(1.05);  // 1 s into the countdown
  EXPECT_NEAR(bar(), 0.5f, 0.02f);
  s.Seconds(1.1);
  EXPECT_FLOAT_EQ(bar(), 0.0f);
  // A plain message hides the countdown at once, with no frame in between.
  GameManager::ShowInfo("plain");
  EXPECT_FLOAT_EQ(s.popup->countdown->alpha, 0.0f);
}

}  // namespace
}  // namespace endless
