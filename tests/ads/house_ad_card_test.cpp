/*
 * Drives the full-screen card that covers the game during an advert or a reward video, then the
 * functions that choose and word its career text. The provider starts the advert or video, the
 * presenter puts an overlay above a scene whose one button counts clicks, and injected pointers
 * show which of the two receives them. Tests run a frame between starting an advert or video and
 * looking for its overlay. The career tests need no engine, only a preference store.
 */
#include "ads/house_ad_card.h"

#include <gtest/gtest.h>

#include "ads/addscript.h"
#include "ads/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/local_ad_provider.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_components.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::log::CaptureContains;
namespace ui = engine::ui;

// A scene with one full-screen game button that counts its clicks.
class ButtonScene : public engine::SceneSource {
 public:
  ButtonScene(std::string name, int* clicks) : name_(std::move(name)), clicks_(clicks) {}
  const std::string& scene_name() const override { return name_; }
  bool Parse(std::string&) override { return true; }
  bool Instantiate(engine::Engine& engine, engine::Scene& scene, std::string&) override {
    GameObject* root = engine.CreateDetached("gamecanvas", &scene, nullptr);
    root->AddComponent<ui::RectTransform>();
    root->AddComponent<ui::Canvas>()->sort_order = 100;
    GameObject* play = engine.CreateDetached("play", &scene, root);
    play->AddComponent<ui::RectTransform>()->Stretch();
    play->AddComponent<ui::ImageGraphic>();
    // The listener captures this pointer and not the scene source, so the button does not depend
    // on the source staying alive.
    int* clicks = clicks_;
    play->AddComponent<ui::Button>()->AddListener([clicks] { ++*clicks; });
    // Activated last, when the canvas and its button are complete.
    engine.Activate(root);
    return true;
  }

 private:
  std::string name_;
  int* clicks_;
};

class HouseAdFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::RegisterComponents();
    ads::RegisterComponents();
    std::string error;
    ASSERT_TRUE(ui::LoadDefaultFonts(error)) << error;
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    engine.AddSystem(&store);
    engine.screen().width = 1280;
    engine.screen().height = 720;
    engine.scenes().set_deterministic(true);
    // Any scene name yields the same button scene, and all of them share game_clicks, so a count
    // carries on across a scene load.
    engine.scenes().set_source_factory([this](const std::string& name, std::string&) {
      return std::make_unique<ButtonScene>(name, &game_clicks);
    });
    provider.set_deterministic(true);
    engine.AddSystem(&ui_system);
    engine.AddSystem(&provider);
    presenter.Install();
    ASSERT_TRUE(engine.scenes().LoadScene("menu"));
    manager = engine.CreateObject("AdmobMan")->AddComponent<Addscript>();
    Seconds(0.6);  // the first advert loads
  }
  void TearDown() override {
    // Members are destroyed in reverse order, presenter and ui_system before engine. Shutting down
    // here lets the engine finish while both still exist.
    engine.Shutdown();
    engine::log::SetStderrEnabled(true);
  }
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += 1.0 / 60.0) engine.Frame(1.0 / 60.0);
  }
  void Show() {
    engine.SendMessageTo("AdmobMan", "Showadsnow");
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(provider.showing());
    engine.Frame(1.0 / 60.0);
  }
  void Click(Vec2 p) {
    // The listener runs within these two calls: tests read game_clicks straight after a click,
    // with no frame between.
    ui_system.InjectPointer(0, ui::PointerPhase::kDown, p);
    ui_system.InjectPointer(0, ui::PointerPhase::kUp, p);
  }
  Vec2 Centre(GameObject* o) {
    engine::Vec4 r = o->GetComponent<ui::RectTransform>()->screen_rect();
    // screen_rect holds x, y, width and height, so {100, 50, 40, 20} has its centre at (120, 60).
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
  GameObject* Close() { return engine.FindPath("HouseAdOverlay/card/header/close"); }
  std::string CloseCaption() {
    // Works only while the interstitial card is up: without it FindPath gives null, which is
    // dereferenced here.
    return engine.FindPath("HouseAdOverlay/card/header/close/label")->GetComponent<ui::Text>()->text;
  }

  engine::PrefStore store;
  engine::ads::LocalAdProvider provider{7};
  engine::Engine engine;
  ui::UiSystem ui_system{engine};
  ads::HouseAdPresenter presenter{engine, provider};
  Addscript* manager = nullptr;
  int game_clicks = 0;
};

TEST_F(HouseAdFixture, TheOverlayCoversTheGameAndTakesEveryPointer) {
  // The centre, two opposite corners and a point near the top edge of the 1280 by 720 screen, so a
  // card smaller than the screen would still have to block clicks outside itself.
  const Vec2 points[] = {{640, 360}, {12, 12}, {1270, 710}, {640, 40}};
  Click(points[1]);
  ASSERT_EQ(game_clicks, 1);  // the game's button is reachable before the advert

  Show();
  GameObject* overlay = presenter.overlay();
  ASSERT_NE(overlay, nullptr);
  const int order = overlay->GetComponent<ui::Canvas>()->sort_order;
  for (ui::Canvas* c : ui::Canvas::Enabled(engine)) {
    if (c->game_object() == overlay) continue;
    EXPECT_GT(order, c->sort_order);
  }
  for (Vec2 p : points) {
    Click(p);
    // The object hit must belong to the persistent scene, which shows that the overlay took the
    // pointer and that it lives outside the loaded scene.
    EXPECT_EQ(ui_system.Raycast(p).object->scene(), &engine.persistent_scene());
  }
  EXPECT_EQ(game_clicks, 1);
  // The card shows the text of its source.
  std::string body = engine.FindPath("HouseAdOverlay/card/body")->GetComponent<ui::Text>()->text;
  // The race is chosen at run time, so the check looks only for wording that does not depend on
  // it.
  EXPECT_NE(body.find(" — beat the gold time!"), std::string::npos) << body;
}

TEST_F(HouseAdFixture, TheCloseButtonWakesAfterTheDelayAndDismissesTheAdvert) {
  // The end of this test expects a second advert about three seconds after the first, which the
  // default cap would hold back.
  provider.set_frequency_cap(0);
  Show();
  // The caption is the time left, rounded up: about 1.98 s reads "2", and a second later about
  // 0.98 s reads "1".
  EXPECT_EQ(CloseCaption(), "2");
  EXPECT_FALSE(Close()->GetComponent<ui::Button>()->IsInteractable());
  Seconds(1.0);
  EXPECT_EQ(CloseCaption(), "1");
  Click(Centre(Close()));
  EXPECT_TRUE(provider.showing());  // a click on the sleeping button does nothing
  EXPECT_NE(presenter.overlay(), nullptr);

  Seconds(1.0);
  EXPECT_TRUE(Close()->GetComponent<ui::Button>()->IsInteractable());
  EXPECT_EQ(CloseCaption(), "X");
  // On waking, the button also takes the selection, which is what lets Submit press it without a
  // pointer.
  EXPECT_EQ(ui_system.selected(), Close());
  Click(Centre(Close()));
  EXPECT_FALSE(provider.showing());
  // The presenter gives up the overlay within the click itself; the object tree is looked for only
  // after more frames.
  EXPECT_EQ(presenter.overlay(), nullptr);
  Seconds(0.1);
  EXPECT_EQ(engine.FindPath("HouseAdOverlay"), nullptr);
  EXPECT_TRUE(CaptureContains("HandleInterstitialClosed event received"));
  Seconds(0.6);
  EXPECT_TRUE(manager->interstitial->IsLoaded());  // the next advert
  Click({640, 360});
  EXPECT_EQ(game_clicks, 1);  // the game takes clicks again
}

TEST_F(HouseAdFixture, SubmitClosesTheCardOnceTheButtonWakes) {
  // Without a selected game button Submit would have nothing to press, and the refusals below
  // would prove nothing.
  ui_system.SetSelected(engine.FindPath("gamecanvas/play"));
  Show();
  // The game's widget lost the selection, and nothing under the card can take it.
  EXPECT_FALSE(ui_system.Submit());
  // Navigation must not bring the selection back to the covered button, hence a second Submit
  // after it.
  EXPECT_FALSE(ui_system.Navigate(ui::NavDirection::kDown));
  EXPECT_FALSE(ui_system.Submit());
  EXPECT_EQ(game_clicks, 0);
  EXPECT_TRUE(provider.showing());
  Seconds(2.1);
  EXPECT_TRUE(ui_system.Submit());
  EXPECT_FALSE(provider.showing());
}

TEST_F(HouseAdFixture, TheOverlaySurvivesASceneLoad) {
  Show();
  // Kept to compare identity: after the load the overlay must be this same object, not a rebuilt
  // one.
  GameObject* overlay = presenter.overlay();
  ASSERT_TRUE(engine.scenes().LoadScene("race_scene_1"));
  Seconds(0.1);
  EXPECT_EQ(presenter.overlay(), overlay);
  EXPECT_EQ(engine.FindPath("HouseAdOverlay"), overlay);
  EXPECT_TRUE(overlay->active_in_hierarchy());
  Click({640, 360});
  EXPECT_EQ(game_clicks, 0);  // the new scene's button is covered too
  Seconds(2.0);
  Click(Centre(Close()));
  EXPECT_FALSE(provider.showing());
  Seconds(0.1);
  EXPECT_EQ(engine.FindPath("HouseAdOverlay"), nullptr);
}

// ---- Rewarded video card ----------------------------------------------------------------------

TEST_F(HouseAdFixture, TheVideoCardCountsDownAndCannotBeClosed) {
  // Gives Submit a game button it could press, so the count of 0 at the end means that the card
  // blocked it.
  ui_system.SetSelected(engine.FindPath("gamecanvas/play"));
  int watched = 0;
  bool card_gone_at_reward = false;
  ASSERT_TRUE(provider.PlayVideo([&] {
    ++watched;
    // Records the order: the card must already be down when the reward callback runs, so whatever
    // the callback opens is not covered.
    card_gone_at_reward = presenter.overlay() == nullptr;
  }));
  engine.Frame(1.0 / 60.0);
  GameObject* overlay = presenter.overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(engine.FindPath("RewardVideoOverlay"), overlay);
  EXPECT_EQ(engine.FindPath("HouseAdOverlay"), nullptr);
  auto text = [this](const char* path) {
    return engine.FindPath(path)->GetComponent<ui::Text>()->text;
  };
  EXPECT_EQ(text("RewardVideoOverlay/card/header/title"), "REWARD VIDEO");
  EXPECT_EQ(text("RewardVideoOverlay/card/body"), "Your reward is on its way");
  // Where the interstitial has its close button, a countdown that is no button at all.
  GameObject* corner = engine.FindPath("RewardVideoOverlay/card/header/countdown");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->GetComponent<ui::Button>(), nullptr);
  EXPECT_EQ(engine.FindPath("RewardVideoOverlay/card/header/close"), nullptr);
  auto* fill = engine.FindPath("RewardVideoOverlay/card/progress/fill")
                   ->GetComponent<ui::ImageGraphic>();

  // Seconds played -> countdown and bar; the card takes every click and every Submit.
  struct Step {
    double until;
    const char* caption;
  };
  // The caption is the rest of the 5 s, rounded up: 4.5 s left reads "5", 0.05 s left still reads
  // "1". The first five checks fall midway between changes, so a frame more or less does not
  // matter.
  const Step steps[] = {{0.5, "5"}, {1.5, "4"}, {2.5, "3"}, {3.5, "2"}, {4.5, "1"}, {4.95, "1"}};
  // One frame has already run since PlayVideo, so the first wait is that much shorter.
  double played = 1.0 / 60.0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.until);
    Seconds(step.until - played);
    played = step.until;
    EXPECT_EQ(text("RewardVideoOverlay/card/header/countdown/label"), step.caption);
    // The bar must match the provider's own clock almost exactly. The looser 0.02 against the
    // nominal time is 0.1 s of video, or six frames, and absorbs the rounding of waits to whole
    // frames.
    EXPECT_NEAR(fill->fill_amount, provider.video_played_for() / 5.0, 1e-6);
    EXPECT_NEAR(fill->fill_amount, step.until / 5.0, 0.02);
    Click(Centre(corner));
    Click({640, 360});
    Click({12, 12});
    EXPECT_FALSE(ui_system.Submit());
    EXPECT_TRUE(provider.video_playing());
    EXPECT_EQ(presenter.overlay(), overlay);
  }
  EXPECT_EQ(game_clicks, 0);
  EXPECT_EQ(watched, 0);

  // Goes from 4.95 s to 5.05 s, just past the end of the video.
  Seconds(0.1);
  EXPECT_EQ(watched, 1);
  EXPECT_TRUE(card_gone_at_reward);
  Seconds(0.1);
  EXPECT_EQ(engine.FindPath("RewardVideoOverlay"), nullptr);
  Click({640, 360});
  EXPECT_EQ(game_clicks, 1);  // the game takes clicks again
}

TEST_F(HouseAdFixture, TheVideoCardSurvivesASceneLoadAndTheRewardStillArrives) {
  int watched = 0;
  ASSERT_TRUE(provider.PlayVideo([&] { ++watched; }));
  engine.Frame(1.0 / 60.0);
  GameObject* overlay = presenter.overlay();
  ASSERT_TRUE(engine.scenes().LoadScene("race_scene_1"));
  Seconds(2.0);
  EXPECT_EQ(engine.FindPath("RewardVideoOverlay"), overlay);
  EXPECT_TRUE(overlay->active_in_hierarchy());
  Click({640, 360});
  EXPECT_EQ(game_clicks, 0);
  // One frame, 2 s and 3 s come to just over the 5 s of the video, all but the first frame after
  // the scene load was requested.
  Seconds(3.0);
  EXPECT_EQ(watched, 1);
  Seconds(0.1);
  EXPECT_EQ(engine.FindPath("RewardVideoOverlay"), nullptr);
}

// ---- Career card ----------------------------------------------------------------------------

class CareerCardTest : public ::testing::Test {
 protected:
  engine::PrefStore store;
};

TEST_F(CareerCardTest, ChoosesTheNextLockedRaceOrAnUnlockedOne) {
  std::vector<ads::CareerRace> races;
  // The store is empty, so the races come from the career rule and not from a save; race n lands
  // at index n - 1.
  for (int n = 1; n <= 20; ++n) races.push_back(ads::ReadCareerRace(store, n));
  struct Case {
    int xp;
    float roll;
    int race;
  };
  // With a race still locked, rolls below one half give the next locked race and the rest spread
  // over the unlocked ones: at 300 xp, 0.5 gives race 1 and 1.0 gives race 6. With all 20 unlocked
  // the whole roll is spread: 0.6 of 20 is index 12, race 13. The 299 and 300 rows sit on either
  // side of race 6's unlock.
  const Case cases[] = {
      {0, 0.2f, 2},     {0, 0.9f, 1},     {300, 0.0f, 7},    {300, 0.5f, 1},
      {300, 1.0f, 6},   {299, 0.3f, 6},   {100000, 0.0f, 1}, {100000, 1.0f, 20},
      {100000, 0.6f, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.xp) + " xp, roll " + std::to_string(c.roll));
    int i = ads::ChooseCareerRace(races, c.xp, c.roll);
    // An ASSERT, because a negative index must not reach races[i] below.
    ASSERT_GE(i, 0);
    EXPECT_EQ(races[i].number, c.race);
  }
  // With no races there is nothing to index, so a caller has to check for -1.
  EXPECT_EQ(ads::ChooseCareerRace({}, 0, 0.5f), -1);
}

TEST_F(CareerCardTest, TextComesFromTheSavedKeysElseTheCareerRule) {
  // Race 3 as its panel seeded it, with a best time.
  store.SetInt("race_no3", 3);
  store.SetInt("race_no3laps", 1);
  store.SetInt("race_no3unlockxp", 60);
  store.SetString("race_no3difficulty", "easy");
  store.SetFloat("race_no3gold", 142);
  // Times are cut to whole seconds, so 150.5 shows as 2:30; the gold time of 142 is 2:22.
  store.SetFloat("race_no3besttime", 150.5f);
  // Race 8's marker with broken keys: the rule fills them in.
  store.SetInt("race_no8", 8);
  store.SetInt("race_no8laps", 0);

  struct Case {
    int race;
    int xp;
    const char* title;
    const char* body;
  };
  // The title follows xp against the unlock value: race 3 unlocks at 60, so 100 xp makes it a
  // rematch, while race 7 needs 420 and 300 leaves it next up. A rematch lists its times when they
  // are saved; race 8 has none and gets the prize line.
  const Case cases[] = {
      {3, 100, "REMATCH: RACE 3",
       "RACE 3 · 1 LAP · EASY — beat the gold time!\nGold 2:22 · your best 2:30"},
      {7, 300, "NEXT UP: RACE 7",
       "RACE 7 · 3 LAPS · NORMAL — beat the gold time!\nUnlocks at 420 driver XP · you have 300"},
      {8, 560, "REMATCH: RACE 8",
       "RACE 8 · 3 LAPS · NORMAL — beat the gold time!\nWin it for driver XP and prize money"},
      {20, 0, "NEXT UP: RACE 20",
       "RACE 20 · 4 LAPS · EXPERT — beat the gold time!\nUnlocks at 3800 driver XP · you have 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    engine::ads::AdCard card = ads::MakeCareerCard(ads::ReadCareerRace(store, c.race), c.xp);
    EXPECT_EQ(card.title, c.title);
    EXPECT_EQ(card.body, c.body);
  }
}

}  // namespace
