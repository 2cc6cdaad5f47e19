/*
 * Checks how Addscript loads, shows and paces interstitial adverts, using a local provider and
 * time that moves only as the tests step the engine. A typical test makes the manager, runs frames
 * until its advert has loaded, asks for a show, and reads the outcome from the provider, the
 * preference store or the captured log. An advert takes 0.5 s to load and its close button 2 s to
 * wake, so waits of 0.6 s and 2.1 s end just past those limits.
 */
#include <gtest/gtest.h>

#include "ads/addscript.h"
#include "ads/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/local_ad_provider.h"
#include "engine/prefs/pref_store.h"

namespace {

using engine::log::CaptureContains;

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ads::RegisterComponents();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    engine.AddSystem(&store);
    provider.set_deterministic(true);
    engine.AddSystem(&provider);
    Addscript::intershownum = 3;  // as at program start
  }
  void TearDown() override {
    engine::log::SetStderrEnabled(true);
  }
  Addscript* MakeManager() {
    auto* a = engine.CreateObject("AdmobMan")->AddComponent<Addscript>();
    // Start-up work, such as seeding the counter and requesting the first advert, has happened
    // once this frame is over.
    Seconds(1.0 / 60.0);
    return a;
  }
  void Seconds(double s) {
    // The 1e-9 absorbs rounding in the repeated sum, so Seconds(0.1) runs 6 frames and not a
    // seventh.
    for (double t = 0; t < s - 1e-9; t += 1.0 / 60.0) engine.Frame(1.0 / 60.0);
  }
  int Count(const std::string& line) {
    int n = 0;
    // Compares whole messages, unlike CaptureContains, so a line that merely includes the text is
    // not counted.
    for (const auto& l : engine::log::CapturedLines()) n += l.message == line;
    return n;
  }

  // Declared before the engine and so destroyed after it: the engine never outlives the systems
  // added to it.
  engine::PrefStore store;
  engine::ads::LocalAdProvider provider{7};
  engine::Engine engine;
};

TEST_F(AdsFixture, StartUpInitialisesOnceSeedsTheCounterAndLoadsAnAdvert) {
  Addscript* a = MakeManager();
  EXPECT_EQ(provider.initialize_count(), 1);
  EXPECT_EQ(store.GetInt("playednum"), 1);
  ASSERT_NE(a->interstitial, nullptr);
  EXPECT_FALSE(a->interstitial->IsLoaded());  // 0.5 s of latency
  Seconds(0.6);
  EXPECT_TRUE(a->interstitial->IsLoaded());
  EXPECT_TRUE(CaptureContains("HandleInterstitialLoaded event received."));
}

TEST_F(AdsFixture, ASavedCounterIsKept) {
  store.SetInt("playednum", 5);
  MakeManager();
  EXPECT_EQ(store.GetInt("playednum"), 5);
}

TEST_F(AdsFixture, TwoShowsInQuickSuccessionShowTheAdvertOnce) {
  MakeManager();
  Seconds(0.6);
  engine.SendMessageTo("AdmobMan", "Showadsnow");
  engine.SendMessageTo("AdmobMan", "Showadsnow");
  EXPECT_TRUE(provider.showing());
  // This line is logged for a refused call too, so it counts calls, not adverts; the "not ready"
  // line tells the two apart.
  EXPECT_EQ(Count("interstitial ad shown"), 2);
  EXPECT_EQ(Count("Interstitial is not ready yet."), 1);
  Seconds(0.1);
  EXPECT_TRUE(CaptureContains("HandleInterstitialOpened event received"));
}

TEST_F(AdsFixture, ClosingLoadsTheNextAdvertAfterTheCloseButtonWakes) {
  // Under the default 90 s cap the second advert would not be ready this soon after the first.
  provider.set_frequency_cap(0);
  Addscript* a = MakeManager();
  Seconds(0.6);
  a->Showadsnow();
  Seconds(1.0);
  EXPECT_FALSE(provider.Dismiss());  // the close button wakes after 2 s
  Seconds(1.1);
  EXPECT_TRUE(provider.Dismiss());
  EXPECT_FALSE(provider.showing());
  Seconds(0.1);
  EXPECT_TRUE(CaptureContains("HandleInterstitialClosed event received"));
  // The new request went through the main thread; it loads after its latency.
  EXPECT_FALSE(a->interstitial->IsLoaded());
  Seconds(0.6);
  EXPECT_TRUE(a->interstitial->IsLoaded());
  EXPECT_EQ(Count("HandleInterstitialLoaded event received."), 2);
}

TEST_F(AdsFixture, AdvertsInsideTheFrequencyCapAreNotReady) {
  // Ten pauses 20 s apart, each closing its advert as soon as it can: with the default cap of
  // 90 s the player sees the first advert and one more every 90 s, not one per pause.
  Addscript* a = MakeManager();
  Seconds(0.6);
  int shown = 0;
  for (int pause = 0; pause < 10; ++pause) {
    a->Showadsnow();
    if (provider.showing()) {
      ++shown;
      Seconds(2.1);
      EXPECT_TRUE(provider.Dismiss());
      Seconds(17.9);
    } else {
      Seconds(20);
    }
  }
  EXPECT_EQ(shown, 2);  // at 0 s and at 100 s: the first pause after the cap ran out
  EXPECT_EQ(Count("Interstitial is not ready yet."), 8);
}

TEST_F(AdsFixture, FailedLoadIsNotRetried) {
  // Set before the manager exists, because start-up makes the first request.
  provider.set_fill_rate(0);
  Addscript* a = MakeManager();
  Seconds(2.0);
  EXPECT_FALSE(a->interstitial->IsLoaded());
  EXPECT_FALSE(CaptureContains("HandleInterstitialLoaded event received."));
  a->Showadsnow();
  EXPECT_FALSE(provider.showing());
  EXPECT_TRUE(CaptureContains("Interstitial is not ready yet."));
  EXPECT_TRUE(CaptureContains("interstitial ad shown"));
  // From here a request would be filled, so an advert still missing after 2 s means none was made.
  provider.set_fill_rate(1);
  Seconds(2.0);
  EXPECT_FALSE(a->interstitial->IsLoaded());  // no retry until a close or a new cycle
}

TEST_F(AdsFixture, PacingFollowsTheCounterAndRandomval) {
  struct Case {
    int randomval;
    // After the first advert (third call), which of the next six calls show one.
    std::vector<bool> shows;
  };
  // The rows fit a counter that returns to 1 after an advert and a threshold that becomes
  // randomval: 1 matches at once, 2 matches on every second call, and 0 is never met.
  const Case cases[] = {
      {1, {true, true, true, true, true, true}},
      {2, {false, true, false, true, false, true}},
      {0, {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.randomval);
    Addscript::intershownum = 3;
    store.SetInt("playednum", 1);
    auto* a = engine.CreateObject("pacer")->AddComponent<Addscript>();
    // One frame is too short for an advert to load; the test counts the line that is logged
    // whether or not one is ready.
    engine.Frame(1.0 / 60.0);
    engine::log::ClearCapture();
    a->Showads(c.randomval);
    a->Showads(c.randomval);
    EXPECT_EQ(Count("interstitial ad shown"), 0);
    a->Showads(c.randomval);  // counter 3 == intershownum
    EXPECT_EQ(Count("interstitial ad shown"), 1);
    EXPECT_EQ(store.GetInt("playednum"), 1);
    for (bool expect_show : c.shows) {
      int before = Count("interstitial ad shown");
      a->Showads(c.randomval);
      EXPECT_EQ(Count("interstitial ad shown") - before, expect_show ? 1 : 0);
    }
    // A manager still present would make the next case's manager remove itself, so this one goes
    // first and a frame completes the removal.
    engine.Destroy(a->game_object());
    engine.Frame(1.0 / 60.0);
  }
}

TEST_F(AdsFixture, ASecondManagerRemovesItselfWithoutInitialisingAgain) {
  Addscript* first = MakeManager();
  engine.CreateObject("AdmobMan")->AddComponent<Addscript>();
  Seconds(0.1);
  auto managers = engine.FindObjectsOfType<Addscript>(true);
  ASSERT_EQ(managers.size(), 1u);
  EXPECT_EQ(managers[0], first);
  EXPECT_EQ(provider.initialize_count(), 1);
}

TEST_F(AdsFixture, BannerOperations) {
  Addscript* a = MakeManager();
  a->banneron();
  a->banneroff();
  EXPECT_TRUE(CaptureContains("banner ad closed"));
}

}  // namespace
