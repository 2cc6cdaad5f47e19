/*
 * Steps three effect components through hand-fed frames and compares the fields, transforms and
 * renderer offsets they leave behind with worked values. A test adds a component, sets its public
 * fields, then runs frames whose length it picks, often zero so that a phase set by hand is shown
 * without moving on. The link to the craft runs through the static GameManager::instance, so
 * whoever sets it must clear it again before the engine that owns the object goes away.
 */
#include <gtest/gtest.h>

#include <vector>

#include "endless/craft/player_control.h"
#include "endless/craft/register.h"
#include "endless/effects/random_scaler.h"
#include "endless/effects/register.h"
#include "endless/effects/slide_motion.h"
#include "endless/effects/uv_scroller.h"
#include "endless/game/game_manager.h"
#include "endless/game/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/register_components.h"

namespace endless {
namespace {

class EffectsTest : public ::testing::Test {
 protected:
  // Component types are registered before a test body can add them. Clearing the capture keeps log
  // checks from matching lines that an earlier test wrote.
  EffectsTest() {
    engine::render::RegisterComponents();
    craft::RegisterComponents();
    game::RegisterComponents();
    effects::RegisterComponents();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
  }
  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  // The static pointer outlives this fixture's engine. Without the reset, the next test in the
  // same process would read a manager that is already destroyed.
  ~EffectsTest() override { GameManager::instance = nullptr; }
  // A game manager with a craft, as the scene sets them up, on inactive objects so that they
  // run nothing themselves: the effects only read the craft's speed multiplier.
  PlayerControl* Craft(engine::Engine& e, float multiplier) {
    // The object is switched off before its component is added; the other way round, the component
    // would sit on an active object for a moment.
    engine::GameObject* ship = e.CreateObject("Player");
    ship->SetActive(false);
    auto* craft = ship->AddComponent<PlayerControl>();
    craft->speedMultiplier = multiplier;
    engine::GameObject* spine = e.CreateObject("GameManager");
    spine->SetActive(false);
    // The manager runs nothing on an inactive object, so the instance is set by hand here.
    GameManager::instance = spine->AddComponent<GameManager>();
    GameManager::instance->player = craft;
    return craft;
  }

  engine::Engine engine;
};

// A quarter-second frame moves x by 0.5 * 0.25 = 0.125, so x wraps on frames 8 and 16 and ends on
// 0. y moves by -0.0625 and goes straight from 0 to 0.9375. These steps are exact in binary, which
// is why the test can compare with EXPECT_EQ.
TEST_F(EffectsTest, UVScrollerWrapsTheOffsetAndSetsItOnTheRenderer) {
  engine::GameObject* strip = engine.CreateObject("strip");
  auto* renderer = strip->AddComponent<engine::render::MeshRenderer>();
  auto* scroller = strip->AddComponent<UVScroller>();
  scroller->xSpeed = 0.5f;
  scroller->ySpeed = -0.25f;
  int wraps = 0;
  float last = 0;
  for (int i = 0; i < 16; ++i) {  // 4 s in quarter seconds
    Frames(1, 0.25);
    if (scroller->x < last) ++wraps;
    last = scroller->x;
    EXPECT_GE(scroller->y, 0.0f);
    EXPECT_LT(scroller->y, 1.0f);
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(scroller->x, 0.0f);
  EXPECT_EQ(renderer->texture_offset, engine::Vec2(scroller->x, scroller->y));
  Frames(1, 0.25);
  EXPECT_EQ(renderer->texture_offset, engine::Vec2(0.125f, 0.9375f));
  // With the time scale at zero the engine still runs frames, but the scroller must add nothing to
  // its offset.
  engine.time().set_time_scale(0);
  Frames(10, 0.25);
  EXPECT_EQ(renderer->texture_offset, engine::Vec2(0.125f, 0.9375f));
}

TEST_F(EffectsTest, UVScrollerWithoutARendererWarnsOnceAndDoesNothing) {
  engine::GameObject* bare = engine.CreateObject("bare");
  auto* scroller = bare->AddComponent<UVScroller>();
  Frames(5);
  EXPECT_EQ(scroller->x, 0.0f);
  EXPECT_TRUE(engine::log::CaptureContains("UVScroller on bare has no MeshRenderer"));
}

// Twenty pillars made in `e` after seeding it, as a row of blocks makes them.
std::vector<engine::Vec3> PillarScales(engine::Engine& e, uint64_t seed) {
  // Seeding comes first, because the scalers draw from the engine's own generator. Their bounds
  // are set after AddComponent, so the draw has to wait for the frame below.
  e.random().Seed(seed);
  std::vector<RandomScaler*> scalers;
  for (int i = 0; i < 20; ++i) {
    auto* scaler = e.CreateObject("pillar")->AddComponent<RandomScaler>();
    scaler->minScale = {1, 2, 5};
    scaler->maxScale = {3, 2, 4};  // y fixed; z given the wrong way round
    scalers.push_back(scaler);
  }
  e.Frame(1.0 / 60.0);
  std::vector<engine::Vec3> out;
  for (RandomScaler* s : scalers) out.push_back(s->transform()->local_scale());
  return out;
}

TEST_F(EffectsTest, RandomScalerDrawsEachComponentBetweenItsBoundsFromTheSeed) {
  const std::vector<engine::Vec3> first = PillarScales(engine, 7);
  bool varied = false;
  for (const engine::Vec3& s : first) {
    EXPECT_GE(s.x, 1.0f);
    EXPECT_LE(s.x, 3.0f);
    EXPECT_EQ(s.y, 2.0f);
    EXPECT_GE(s.z, 4.0f);
    EXPECT_LE(s.z, 5.0f);
    // Guards against a scaler that stays in range but gives all twenty pillars the same width.
    varied |= s.x != first[0].x;
  }
  EXPECT_TRUE(varied);
  // A new engine starts with no pillars and no earlier draws, so equal scales can come from
  // nothing but the equal seed.
  engine::Engine again;
  EXPECT_EQ(PillarScales(again, 7), first);
  engine::Engine other;
  EXPECT_NE(PillarScales(other, 8), first);
}

// The position is startPos plus offset times the curve's value at the phase. With an offset of 4
// the default curve gives 0, 2, 4 and 2 at the four quarter points.
TEST_F(EffectsTest, SlideMotionFollowsTheCurveFromItsStartPosition) {
  engine::GameObject* wall = engine.CreateObject("wall");
  wall->transform().set_local_position({2, 0, 10});
  auto* slide = wall->AddComponent<SlideMotion>();
  slide->offset = {0, 4, 0};
  Frames(1, 0.0);  // start-up, no time passes
  EXPECT_EQ(slide->startPos, engine::Vec3(2, 0, 10));
  struct Case {
    float phase;
    float height;
  };
  for (Case c : {Case{0.0f, 0.0f}, Case{0.25f, 2.0f}, Case{0.5f, 4.0f}, Case{0.75f, 2.0f}}) {
    slide->phase = c.phase;
    Frames(1, 0.0);
    EXPECT_NEAR(wall->transform().local_position().y, c.height, 1e-5f) << c.phase;
    EXPECT_EQ(wall->transform().local_position().x, 2.0f);
  }
  // A curve leaving [0, 1] is clamped into it.
  slide->motionCurve = engine::AnimationCurve({{0, -1}, {0.5f, 3}, {1, -1}});
  // The curve says 3 here and -1 at phase 0. Clamped to 1 and 0, they give heights 4 and 0 instead
  // of 12 and -4.
  slide->phase = 0.5f;
  Frames(1, 0.0);
  EXPECT_NEAR(wall->transform().local_position().y, 4.0f, 1e-5f);
  slide->phase = 0.0f;
  Frames(1, 0.0);
  EXPECT_NEAR(wall->transform().local_position().y, 0.0f, 1e-5f);
}

// The pace is the craft's multiplier capped at 1. One second of a four-second cycle is a phase of
// 0.25, so 0.4 gives 0.1, while 1.3 still gives 0.25.
TEST_F(EffectsTest, SlideMotionPaceFollowsASlowMotionButNotABoost) {
  struct Case {
    float multiplier;
    float pace;
  };
  for (Case c : {Case{0.4f, 0.4f}, Case{1.0f, 1.0f}, Case{1.3f, 1.0f}, Case{0.0f, 0.0f}}) {
    engine::Engine e;
    Craft(e, c.multiplier);
    auto* slide = e.CreateObject("gate")->AddComponent<SlideMotion>();
    e.Frame(0.0);
    // Start-up gives the slide a phase of its own, so it is zeroed after the first frame to
    // measure from a known point.
    slide->phase = 0;
    for (int i = 0; i < 10; ++i) e.Frame(0.1);  // 1 s of a 4 s cycle
    EXPECT_NEAR(slide->phase, 0.25f * c.pace, 1e-5f) << c.multiplier;
    // Cleared before `e` goes out of scope at the end of this pass and takes the manager with it.
    GameManager::instance = nullptr;
  }
}

TEST_F(EffectsTest, SlideMotionWrapsItsPhaseAndStartsOutOfStep) {
  std::vector<float> phases;
  for (int i = 0; i < 8; ++i) engine.CreateObject("gate")->AddComponent<SlideMotion>();
  // No time passes in this frame, so a difference between the phases must come from start-up and
  // not from motion.
  Frames(1, 0.0);
  for (SlideMotion* s : engine.FindObjectsOfType<SlideMotion>()) phases.push_back(s->phase);
  EXPECT_NE(phases.front(), phases.back());
  Frames(100, 0.1);  // 10 s: two and a half cycles without a craft (full pace)
  for (SlideMotion* s : engine.FindObjectsOfType<SlideMotion>()) {
    EXPECT_GE(s->phase, 0.0f);
    EXPECT_LT(s->phase, 1.0f);
  }
}

}  // namespace
}  // namespace endless
