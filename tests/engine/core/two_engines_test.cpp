// Two engines side by side, each with its own scene, store, input, UI and advert provider:
// whatever one of them holds or changes is not seen by the other.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/input/virtual_input.h"
#include "engine/platform/local_ad_provider.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"
#include "engine/render/register_components.h"
#include "engine/render/render_quality.h"
#include "engine/ui/atlas.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_components.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// One engine with the systems a game run gives it.
struct Side {
  explicit Side(uint64_t seed) : ads(seed) {
    engine.AddSystem(&input);
    engine.AddSystem(&ui);
    ads.set_deterministic(true);
    engine.AddSystem(&ads);
    engine.AddSystem(&store);
  }
  // Shutdown runs while the systems added to the engine are still alive; only after this body are
  // the members destroyed, with ads, ui and input going before the engine.
  ~Side() { engine.Shutdown(); }
  // A camera, `meshes` boxes and, when `label` is given, a canvas with that text.
  void Build(int meshes, const std::string& label) {
    engine.CreateObject("camera")->AddComponent<render::Camera>();
    engine.CreateObject("light")->AddComponent<render::Light>();
    for (int i = 0; i < meshes; ++i)
      engine.CreateObject("box " + std::to_string(i))->AddComponent<render::MeshRenderer>();
    // An empty label leaves the engine without any canvas, which is how b comes to have no UI at
    // all.
    if (label.empty()) return;
    GameObject* canvas = engine.CreateObject("canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* text = engine.CreateObject("label", canvas);
    text->AddComponent<ui::RectTransform>();
    text->AddComponent<ui::Text>()->text = label;
  }
  void Frame() { engine.Frame(1.0 / 60.0); }

  PrefStore store;
  // The order of these members matters: input and ui are bound to engine and so must be built
  // after it, while store, declared first, outlives it.
  Engine engine;
  input::InputSystem input{engine};
  ui::UiSystem ui{engine};
  ads::LocalAdProvider ads;
};

class TwoEngines : public ::testing::Test {
 protected:
  void SetUp() override {
    log::SetStderrEnabled(false);
    render::RegisterComponents();
    ui::RegisterComponents();
    std::string error;
    // A failure here skips the test body, but TearDown still runs and turns stderr logging back
    // on.
    ASSERT_TRUE(ui::LoadDefaultFonts(error)) << error;
    // The two scenes differ in their number of boxes and in having a canvas, so a list shared by
    // mistake would show up in the counts.
    a.Build(1, "RACE 1");
    b.Build(3, "");
    a.Frame();
    b.Frame();
  }
  void TearDown() override { log::SetStderrEnabled(true); }

  // Both engines are constructed before SetUp registers the component types; that is early enough,
  // as objects are first created in Build.
  Side a{1};
  Side b{2};
};

TEST_F(TwoEngines, EachDrawsAndLaysOutOnlyItsOwnScene) {
  EXPECT_EQ(render::MeshRenderer::All(a.engine).size(), 1u);
  EXPECT_EQ(render::MeshRenderer::All(b.engine).size(), 3u);
  ASSERT_EQ(render::Camera::All(a.engine).size(), 1u);
  EXPECT_EQ(render::Camera::All(a.engine)[0]->game_object()->name(), "camera");
  // Both cameras have the same name, so only their addresses can tell them apart.
  EXPECT_NE(render::Camera::All(a.engine)[0], render::Camera::All(b.engine)[0]);
  EXPECT_EQ(render::MainCamera(b.engine), render::Camera::All(b.engine)[0]);
  EXPECT_EQ(ui::Canvas::Enabled(a.engine).size(), 1u);
  EXPECT_TRUE(ui::Canvas::Enabled(b.engine).empty());
  EXPECT_EQ(a.ui.draw_lists().size(), 1u);
  EXPECT_TRUE(b.ui.draw_lists().empty());

  // The text baked its glyphs into a's atlas only.
  EXPECT_NE(&ui::UiAtlas::Of(a.engine), &ui::UiAtlas::Of(b.engine));
  // An atlas without any text stays at version 1, as b's does; a higher number means that
  // something was baked into it.
  EXPECT_GT(ui::UiAtlas::Of(a.engine).image().version, 1u);
  EXPECT_EQ(ui::UiAtlas::Of(b.engine).image().version, 1u);

  // Widgets coming and going in a leave b's layout alone.
  const uint64_t b_version = ui::StructureVersion(b.engine);
  a.engine.Destroy(a.engine.Find("canvas"));
  a.Frame();
  b.Frame();
  EXPECT_EQ(ui::StructureVersion(b.engine), b_version);
  EXPECT_TRUE(ui::Canvas::Enabled(a.engine).empty());

  // Tearing a's scene down leaves b's lists whole.
  a.engine.Shutdown();
  // The lists can still be asked for after Shutdown and come back empty. The destructor of a calls
  // Shutdown once more at the end of the test, so a repeated call has to be harmless.
  EXPECT_TRUE(render::MeshRenderer::All(a.engine).empty());
  EXPECT_EQ(render::MeshRenderer::All(b.engine).size(), 3u);
}

TEST_F(TwoEngines, EachReachesItsOwnServices) {
  EXPECT_EQ(&PrefStore::Of(a.engine), &a.store);
  EXPECT_EQ(&PrefStore::Of(b.engine), &b.store);
  EXPECT_EQ(input::InputSystem::Of(a.engine), &a.input);
  EXPECT_EQ(input::InputSystem::Of(b.engine), &b.input);
  // The one ads object answers to two interfaces, AdsSdk here and RewardedVideo below, and both
  // lookups must lead to the same provider.
  EXPECT_EQ(ads::AdsSdk::Of(a.engine), &a.ads);
  EXPECT_EQ(ads::AdsSdk::Of(b.engine), &b.ads);
  EXPECT_EQ(ads::RewardedVideo::Of(a.engine), &a.ads);
  EXPECT_EQ(ads::RewardedVideo::Of(b.engine), &b.ads);
}

TEST_F(TwoEngines, WhatOneChangesTheOtherDoesNotSee) {
  // Written through the lookup and read through the member, so the value also proves that both are
  // one store.
  PrefStore::Of(a.engine).SetInt("total_money", 5000);
  EXPECT_EQ(a.store.GetInt("total_money"), 5000);
  EXPECT_FALSE(b.store.HasKey("total_money"));

  input::VirtualInput::Of(a.engine).HoldScriptAxis("Vertical", 1);
  input::VirtualInput::Of(a.engine).HoldScriptWheel("SteeringWheel0", -0.5f);
  EXPECT_EQ(input::VirtualInput::Of(a.engine).GetAxis("Vertical"), 1);
  EXPECT_EQ(input::VirtualInput::Of(b.engine).GetAxis("Vertical"), 0);
  EXPECT_EQ(input::VirtualInput::Of(b.engine).GetWheelAxis("SteeringWheel0"), 0);
  a.input.ScriptKeyDown(input::Key::kEscape);
  // Both engines get a frame before the key is read, so b would have picked up a key press that
  // was shared.
  a.Frame();
  b.Frame();
  EXPECT_TRUE(a.input.GetKey(input::Key::kEscape));
  EXPECT_FALSE(b.input.GetKey(input::Key::kEscape));

  int watched_a = 0, watched_b = 0;
  ASSERT_TRUE(ads::RewardedVideo::Of(a.engine)->PlayVideo([&] { ++watched_a; }));
  EXPECT_TRUE(a.ads.video_playing());
  EXPECT_FALSE(b.ads.video_playing());
  // b starts its video while a's is playing, so one engine's playback must not block the other's.
  EXPECT_TRUE(ads::RewardedVideo::Of(b.engine)->PlayVideo([&] { ++watched_b; }));
  // 360 frames of 1/60 s are 6 s, run on a alone. That is enough to finish a's video and call its
  // callback once, while b stands still.
  for (int i = 0; i < 6 * 60; ++i) a.Frame();
  EXPECT_EQ(watched_a, 1);
  EXPECT_EQ(watched_b, 0);  // b's video runs on b's frames
  EXPECT_TRUE(b.ads.video_playing());

  render::SetRenderQuality(a.engine, render::RenderQuality::kLow);
  EXPECT_EQ(render::GetRenderQuality(a.engine), render::RenderQuality::kLow);
  // b's quality was not set in this test, so kHigh is the value an engine reports by default.
  EXPECT_EQ(render::GetRenderQuality(b.engine), render::RenderQuality::kHigh);
}

}  // namespace
}  // namespace engine
