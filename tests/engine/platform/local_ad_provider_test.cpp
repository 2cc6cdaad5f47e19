#include "engine/platform/local_ad_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

using engine::ads::AdCardKind;
using engine::ads::LocalAdProvider;
using engine::log::CaptureContains;

// A provider on a headless engine, with a presenter that records what it was asked to draw.
class VideoFixture : public ::testing::Test {
 protected:
  struct Shown {
    bool show;
    AdCardKind kind;
  };

  void SetUp() override {
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    provider.set_deterministic(true);
    provider.set_presenter([this](bool show, const engine::ads::AdCard& card) {
      presented.push_back({show, card.kind});
    });
    engine.AddSystem(&provider);
    engine.Frame(kStep);
  }
  void TearDown() override { engine::log::SetStderrEnabled(true); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kStep);
  }
  // A loaded interstitial.
  std::shared_ptr<engine::ads::Interstitial> LoadedAd() {
    auto ad = provider.CreateInterstitial("unit");
    ad->LoadAd({});
    Frames(31);  // 0.5 s of latency
    EXPECT_TRUE(ad->IsLoaded());
    return ad;
  }
  int Count(const std::string& line) {
    int n = 0;
    for (const auto& l : engine::log::CapturedLines()) n += l.message == line;
    return n;
  }

  static constexpr double kStep = 1.0 / 60.0;
  LocalAdProvider provider{3};
  engine::Engine engine;
  std::vector<Shown> presented;
};

TEST_F(VideoFixture, PlaysForItsLengthThenRemovesTheCardAndRewardsOnceOnTheMainThread) {
  int watched = 0;
  std::thread::id reward_thread;
  size_t cards_at_reward = 0;
  bool playing_at_reward = true;
  ASSERT_TRUE(provider.PlayVideo([&] {
    ++watched;
    reward_thread = std::this_thread::get_id();
    cards_at_reward = presented.size();
    playing_at_reward = provider.video_playing();
  }));
  EXPECT_TRUE(provider.video_playing());
  EXPECT_FALSE(provider.showing());  // a video is no interstitial
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_TRUE(presented[0].show);
  EXPECT_EQ(presented[0].kind, AdCardKind::kRewardedVideo);
  EXPECT_TRUE(CaptureContains("rewarded video started"));

  // 5 s at 60 frames a second: still playing one frame short of the end.
  Frames(299);
  EXPECT_TRUE(provider.video_playing());
  EXPECT_EQ(watched, 0);
  EXPECT_NEAR(provider.video_played_for(), 299 * kStep, 1e-9);
  Frames(1);
  EXPECT_FALSE(provider.video_playing());
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(reward_thread, std::this_thread::get_id());
  // The card was gone (and the provider idle) when the reward ran.
  ASSERT_EQ(cards_at_reward, 2u);
  EXPECT_FALSE(presented[1].show);
  EXPECT_FALSE(playing_at_reward);
  EXPECT_EQ(Count("rewarded video watched"), 1);
  EXPECT_EQ(provider.video_played_for(), 0.0);

  Frames(600);
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(presented.size(), 2u);
}

TEST_F(VideoFixture, ASecondVideoIsRefusedWhileOnePlays) {
  int first = 0, second = 0;
  ASSERT_TRUE(provider.PlayVideo([&] { ++first; }));
  Frames(60);
  engine::log::ClearCapture();
  EXPECT_FALSE(provider.PlayVideo([&] { ++second; }));
  EXPECT_EQ(engine::log::CapturedLines().size(), 1u);
  EXPECT_EQ(presented.size(), 1u);
  // The refusal did not restart the clock of the one playing.
  Frames(240);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  // Once over, the next one plays.
  EXPECT_TRUE(provider.PlayVideo([&] { ++second; }));
  Frames(300);
  EXPECT_EQ(second, 1);
}

TEST_F(VideoFixture, AVideoIsRefusedWhileAnInterstitialShows) {
  auto ad = LoadedAd();
  ad->Show();
  ASSERT_TRUE(provider.showing());
  engine::log::ClearCapture();
  int watched = 0;
  EXPECT_FALSE(provider.PlayVideo([&] { ++watched; }));
  EXPECT_FALSE(provider.video_playing());
  EXPECT_EQ(engine::log::CapturedLines().size(), 1u);
  EXPECT_FALSE(CaptureContains("rewarded video started"));
  Frames(400);
  EXPECT_EQ(watched, 0);
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_EQ(presented[0].kind, AdCardKind::kInterstitial);
  // After the player closes the advert a video plays.
  ASSERT_TRUE(provider.Dismiss());
  EXPECT_TRUE(provider.PlayVideo([&] { ++watched; }));
  Frames(300);
  EXPECT_EQ(watched, 1);
}

TEST_F(VideoFixture, AnInterstitialIsNotShownWhileAVideoPlaysAndStaysLoaded) {
  auto ad = LoadedAd();
  ASSERT_TRUE(provider.PlayVideo([] {}));
  engine::log::ClearCapture();
  ad->Show();
  EXPECT_FALSE(provider.showing());
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_EQ(engine::log::CapturedLines().size(), 1u);
  EXPECT_EQ(presented.size(), 1u);
  Frames(300);
  ASSERT_FALSE(provider.video_playing());
  ad->Show();
  EXPECT_TRUE(provider.showing());
  ASSERT_EQ(presented.size(), 3u);
  EXPECT_EQ(presented[2].kind, AdCardKind::kInterstitial);
}

TEST_F(VideoFixture, TheRewardMayStartTheNextVideo) {
  // The callback runs with no lock held and the provider idle: calling back in is fine.
  int watched = 0;
  std::function<void()> again = [&] {
    if (++watched < 2) {
      EXPECT_TRUE(provider.PlayVideo(again));
    }
  };
  ASSERT_TRUE(provider.PlayVideo(again));
  Frames(300);
  EXPECT_EQ(watched, 1);
  EXPECT_TRUE(provider.video_playing());
  Frames(300);
  EXPECT_EQ(watched, 2);
  EXPECT_FALSE(provider.video_playing());
}

}  // namespace
