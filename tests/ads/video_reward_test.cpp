/*
 * Checks that a rewarded video started through VideoReward pays the object named "menuman" once it
 * has played out, and what happens when the component, the player or the menu is gone. Playvideo
 * starts a five-second video in the provider, and the reward comes back later as a call on a
 * counting component.
 */
#include "ads/video_reward.h"

#include <gtest/gtest.h>

#include "ads/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/local_ad_provider.h"

namespace {

using engine::log::CaptureContains;

// Stands in for the menu controller on "menuman": counts the rewards it is sent.
class RewardCounter : public engine::Component {
  ENGINE_COMPONENT(RewardCounter)
 public:
  int watched = 0;
  void Watched_video() { ++watched; }
};

void RewardCounter::Reflect(engine::TypeBuilder<RewardCounter>& t) {
  // VideoReward does not know this class: the reward finds it by the object name "menuman" and
  // this operation name, so both spellings matter.
  t.Operation("Watched_video", &RewardCounter::Watched_video);
}

class VideoRewardFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ads::RegisterComponents();
    engine::Registry::Global().Add<RewardCounter>();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    provider.set_deterministic(true);
    engine.AddSystem(&provider);
    menu = engine.CreateObject("menuman")->AddComponent<RewardCounter>();
    reward = engine.CreateObject("AdmobMan")->AddComponent<VideoReward>();
    engine.Frame(kStep);
  }
  void TearDown() override {
    engine.Shutdown();
    engine::log::SetStderrEnabled(true);
  }
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += kStep) engine.Frame(kStep);
  }

  static constexpr double kStep = 1.0 / 60.0;
  engine::ads::LocalAdProvider provider{5};
  engine::Engine engine;
  RewardCounter* menu = nullptr;
  VideoReward* reward = nullptr;
};

TEST_F(VideoRewardFixture, TheButtonOperationPaysTheMenuOnceTheVideoHasPlayed) {
  // As the WATCH button's binding calls it: by name through the registry.
  ASSERT_TRUE(engine.Call(*reward, "Playvideo"));
  EXPECT_TRUE(provider.video_playing());
  Seconds(4.9);
  EXPECT_EQ(menu->watched, 0);
  Seconds(0.2);
  EXPECT_EQ(menu->watched, 1);
  // Longer than a whole video, so a repeated payment would show.
  Seconds(6.0);
  EXPECT_EQ(menu->watched, 1);
}

TEST_F(VideoRewardFixture, TheRewardArrivesAfterTheComponentIsGone) {
  reward->Playvideo();
  // The video plays on in the provider, so paying must not rely on the component that started it.
  engine.Destroy(reward->game_object());
  Seconds(5.1);
  EXPECT_EQ(menu->watched, 1);
}

TEST_F(VideoRewardFixture, ARefusedVideoPaysNothing) {
  reward->Playvideo();
  reward->Playvideo();  // refused: one plays
  // Long enough for two videos end to end: a second one that was queued instead of refused would
  // have paid by now.
  Seconds(10.2);
  EXPECT_EQ(menu->watched, 1);
}

TEST_F(VideoRewardFixture, NoPlayerLogsOneLineAndDoesNothing) {
  engine.RemoveSystem(&provider);
  // Cleared after the removal, so the count of one covers Playvideo alone.
  engine::log::ClearCapture();
  reward->Playvideo();
  EXPECT_EQ(engine::log::CapturedLines().size(), 1u);
  EXPECT_TRUE(CaptureContains("rewarded video: no player"));
  EXPECT_FALSE(provider.video_playing());
  Seconds(5.1);
  EXPECT_EQ(menu->watched, 0);
}

TEST_F(VideoRewardFixture, NoMenuAtTheEndIsOneWarning) {
  reward->Playvideo();
  // The menu pointer must not be read after this, so the outcome is checked through the log.
  engine.Destroy(menu->game_object());
  Seconds(5.1);
  EXPECT_FALSE(provider.video_playing());
  EXPECT_TRUE(CaptureContains("rewarded video: no \"menuman\" to pay the reward"));
}

}  // namespace
