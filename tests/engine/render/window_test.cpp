// Drawing into a real window (run under xvfb-run): cameras, viewports, effects on and off,
// and the UI overlay, checked by reading back pixels of the drawn frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"
#include "engine/render/frame_pacing.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/png.h"
#include "engine/render/primitives.h"
#include "engine/render/register_components.h"
#include "engine/render/renderer.h"
#include "engine/ui/atlas.h"
#include "engine/ui/font.h"

namespace engine::render {
namespace {

constexpr int kW = 320, kH = 200;

struct Pixel {
  int r, g, b;
};

class RenderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    OpenRenderer(1);
    // Even sky, no fog, the sun behind the camera: the background is exactly kSky.
    settings = engine.CreateObject("settings")->AddComponent<RenderSettings>();
    settings->fog = false;
    settings->sky_top = settings->sky_horizon = settings->sky_bottom = Color(0.2f, 0.4f, 0.8f, 1);
    GameObject* sun = engine.CreateObject("sun");
    sun->transform().set_euler_angles(Vec3(-30, 0, 0));  // shining up and ahead, away from view
    sun->AddComponent<Light>()->shadows = false;
    cam_object = engine.CreateObject("cam");
    cam = cam_object->AddComponent<Camera>();
    GameObject* box = engine.CreateObject("box");
    box->transform().set_position(Vec3(0, 0, 5));
    box_renderer = box->AddComponent<MeshRenderer>();
    box_renderer->set_mesh(std::make_shared<Mesh>(MakeBox()));
    box_renderer->unlit = true;
    box_renderer->color = Color(1, 0.5f, 0, 1);
  }
  void TearDown() override { engine.RemoveSystem(renderer.get()); }

  // A fixed view scale: the pixels checked must not depend on the machine's speed.
  void OpenRenderer(float view_scale) {
    if (renderer) engine.RemoveSystem(renderer.get());
    RendererOptions o;
    o.width = kW;
    o.height = kH;
    o.view_scale = view_scale;
    renderer = std::make_unique<Renderer>(engine, o);
    ASSERT_TRUE(renderer->Open()) << renderer->error();
    engine.AddSystem(renderer.get());
  }

  // Draws one frame and returns the pixel at (x, y), top-left origin.
  Pixel At(int x, int y) {
    std::string error;
    // Named by the process: other test runs on the machine write theirs at the same time.
    const std::string path =
        ::testing::TempDir() + "render_window_test_" + std::to_string(getpid()) + ".png";
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(renderer->SaveScreenshot(path, error)) << error;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadPng(path, w, h, pixels));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    std::remove(path.c_str());
    return Peek(x, y);
  }
  Pixel Peek(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static void ExpectNear(Pixel p, Pixel want, int tolerance, const char* what) {
    EXPECT_NEAR(p.r, want.r, tolerance) << what;
    EXPECT_NEAR(p.g, want.g, tolerance) << what;
    EXPECT_NEAR(p.b, want.b, tolerance) << what;
  }

  Engine engine;
  std::unique_ptr<Renderer> renderer;
  GameObject* cam_object = nullptr;
  Camera* cam = nullptr;
  RenderSettings* settings = nullptr;
  MeshRenderer* box_renderer = nullptr;
  std::vector<uint8_t> pixels;
};

const Pixel kSky{51, 102, 204};
const Pixel kOrange{255, 128, 0};

TEST_F(RenderWindow, SkyAroundAndTheBoxAheadAtTheCentre) {
  ExpectNear(At(kW / 2, kH / 2), kOrange, 2, "centre");
  ExpectNear(Peek(5, 5), kSky, 2, "top-left");
  EXPECT_GT(renderer->stats().draw_calls, 1);
  EXPECT_EQ(renderer->stats().cameras, 1);
}

TEST_F(RenderWindow, UnchangedFramesAreNotDrawnAgain) {
  engine.Frame(1.0 / 60);
  const int64_t first = renderer->frames_drawn();
  EXPECT_GE(first, 1);
  engine.Frame(1.0 / 60);
  engine.Frame(1.0 / 60);
  EXPECT_EQ(renderer->frames_drawn(), first);
  box_renderer->transform()->set_position(Vec3(0.1f, 0, 5));
  engine.Frame(1.0 / 60);
  EXPECT_EQ(renderer->frames_drawn(), first + 1);
}

TEST_F(RenderWindow, ADrawnOnlyMeshGivesItsVerticesUpAndDrawsOnWithVertexColours) {
  // Lit by vertex colours alone: the packed 8-bit colours and 10-bit normals come through.
  auto mesh = std::make_shared<Mesh>(MakeBox(Vec3(1), Color(0.2f, 0.8f, 0.4f, 1)));
  mesh->drawn_only = true;
  box_renderer->set_mesh(mesh);
  box_renderer->color = Color(1);
  ExpectNear(At(kW / 2, kH / 2), {51, 204, 102}, 2, "first frame");
  // Their memory goes, not only their contents.
  EXPECT_EQ(mesh->vertices.capacity(), 0u);
  EXPECT_EQ(mesh->indices.capacity(), 0u);
  box_renderer->transform()->set_position(Vec3(0.05f, 0, 5));
  ExpectNear(At(kW / 2, kH / 2), {51, 204, 102}, 2, "a later frame");
  // A shared mesh keeps its own.
  auto shared = std::make_shared<Mesh>(MakeBox());
  box_renderer->set_mesh(shared);
  At(kW / 2, kH / 2);
  EXPECT_FALSE(shared->vertices.empty());
}

TEST_F(RenderWindow, MeshesOfEveryVertexCountDrawTheirLastVertices) {
  // Indices go to the GPU in 16 bits while every vertex number fits: the box's vertices sit
  // at the very end, just inside and just beyond that range, after unused ones far below it
  // (a triangle reaching one of those would streak down the view).
  for (size_t total : {size_t{65536}, size_t{65537}, size_t{70000}}) {
    const Mesh box = MakeBox();
    auto mesh = std::make_shared<Mesh>();
    Vertex below;
    below.position = Vec3(0, -1000, 0);
    mesh->vertices.assign(total - box.vertices.size(), below);
    const auto first = static_cast<uint32_t>(mesh->vertices.size());
    mesh->vertices.insert(mesh->vertices.end(), box.vertices.begin(), box.vertices.end());
    for (uint32_t i : box.indices) mesh->indices.push_back(first + i);
    box_renderer->set_mesh(mesh);
    box_renderer->transform()->set_position(Vec3(0.01f * static_cast<float>(total % 7), 0, 5));
    const std::string what = "vertices: " + std::to_string(total);
    ExpectNear(At(kW / 2, kH / 2), kOrange, 2, what.c_str());
    ExpectNear(Peek(kW / 2, kH - 3), kSky, 2, what.c_str());
  }
}

TEST_F(RenderWindow, ATexturedMeshShowsItsTextureWhetherOrNotItWasFirstDrawnWithout) {
  // A texture of a red and a blue texel across the box's face (untextured meshes go to the
  // GPU without uvs; a texture brings them).
  auto texture = std::make_shared<Texture>();
  texture->width = 2;
  texture->height = 1;
  texture->pixels = {255, 0, 0, 255, 0, 0, 255, 255};
  box_renderer->color = Color(1);
  auto face = [&](float x) {
    const Vec3 p = cam->WorldToScreenPoint(Vec3(x, 0, 4.5f));
    return Peek(static_cast<int>(p.x), kH - 1 - static_cast<int>(p.y));
  };
  auto expect_two_texels = [&](const char* what) {
    const Pixel a = face(-0.25f), b = face(0.25f);
    EXPECT_TRUE((a.r > 200 && a.b < 60 && b.b > 200 && b.r < 60) ||
                (b.r > 200 && b.b < 60 && a.b > 200 && a.r < 60))
        << what << ": " << a.r << "," << a.g << "," << a.b << " / " << b.r << "," << b.g << ","
        << b.b;
  };
  struct Case {
    const char* what;
    bool drawn_only, untextured_first;
  };
  for (const Case c : {Case{"a shared mesh drawn untextured first", false, true},
                       Case{"a drawn-only mesh", true, false}}) {
    auto mesh = std::make_shared<Mesh>(MakeBox());
    mesh->drawn_only = c.drawn_only;
    box_renderer->set_mesh(mesh);
    box_renderer->texture = {};
    if (c.untextured_first) ExpectNear(At(kW / 2, kH / 2), {255, 255, 255}, 2, c.what);
    box_renderer->texture.asset = texture;
    box_renderer->transform()->set_position(Vec3(0, 0, 5 + 0.001f * c.drawn_only));
    At(0, 0);
    expect_two_texels(c.what);
  }
}

TEST_F(RenderWindow, ParticlesShowAsSoftQuadsFacingTheCamera) {
  box_renderer->set_enabled(false);
  GameObject* o = engine.CreateObject("puff");
  o->transform().set_position(Vec3(0, 0, 4));
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->Stop();
  ps->Clear();
  ps->speed = 0;
  ps->radius = 0;
  ps->drag = 0;
  ps->start_size = ps->end_size = 2;
  ps->start_color = ps->end_color = Color(1, 1, 1, 1);
  ps->Emit(1);
  Pixel centre = At(kW / 2, kH / 2);
  EXPECT_GT(centre.r, 200);  // white over the blue sky at the disc's centre
  ExpectNear(Peek(5, 5), kSky, 2, "away from the particle");
}

TEST_F(RenderWindow, ParticlesGoTowardTheFogColorAndFadeWithTheirDistance) {
  // The fog takes the sky's colour, so the sky stays kSky behind a black particle: at fog
  // fraction f its centre is f * fog at opacity 1 - f / 2 over the sky, sky * (1.5 f - f^2 / 2).
  box_renderer->set_enabled(false);
  settings->fog = true;
  settings->fog_color = Color(0.2f, 0.4f, 0.8f, 1);
  settings->fog_start = 2;
  settings->fog_end = 10;
  auto* ps = engine.CreateObject("puff")->AddComponent<ParticleSystem>();
  ps->Stop();
  ps->speed = ps->radius = ps->drag = 0;
  ps->start_color = ps->end_color = Color(0, 0, 0, 1);
  for (float distance : {1.5f, 4.0f, 6.0f, 8.0f}) {
    const float f = std::clamp((distance - 2) / 8, 0.0f, 1.0f), seen = 1.5f * f - f * f / 2;
    ps->transform()->set_position(Vec3(0, 0, distance));
    ps->start_size = ps->end_size = distance * 0.25f;  // the same size on screen
    ps->Clear();
    ps->Emit(1);
    const Pixel want{static_cast<int>(kSky.r * seen), static_cast<int>(kSky.g * seen),
                     static_cast<int>(kSky.b * seen)};
    ExpectNear(At(kW / 2, kH / 2), want, 5, ("at " + std::to_string(distance) + " m").c_str());
  }
}

TEST_F(RenderWindow, BoxOnPlusXShowsOnTheRight) {
  box_renderer->transform()->set_position(Vec3(2, 0, 5));  // about three quarters across
  ExpectNear(At(kW * 3 / 4, kH / 2), kOrange, 2, "right");
  ExpectNear(Peek(kW / 4, kH / 2), kSky, 2, "left");
}

TEST_F(RenderWindow, DisabledCameraDrawsNothingAndASecondCameraFillsItsViewport) {
  cam->set_enabled(false);
  ExpectNear(At(kW / 2, kH / 2), Pixel{15, 18, 20}, 3, "no camera: the cleared window");
  cam->set_enabled(true);
  auto* inset = engine.CreateObject("inset")->AddComponent<Camera>();
  inset->depth = 1;
  inset->viewport = Vec4(0.75f, 0.75f, 0.25f, 0.25f);  // top-right corner
  inset->clear_flags = ClearFlags::kSolidColor;
  inset->background = Color(0, 1, 0, 1);
  inset->transform()->set_position(Vec3(0, 50, 0));  // looks at nothing
  ExpectNear(At(kW - 4, 4), Pixel{0, 255, 0}, 2, "inset");
  ExpectNear(Peek(kW / 2, kH / 2), kOrange, 2, "main camera under it");
  EXPECT_EQ(renderer->stats().cameras, 2);
}

TEST_F(RenderWindow, BlurSoftensTheEdgeOnlyWhileEnabledAndAgainAfterItsTargetsWereFreed) {
  // A pixel just outside the box's left edge: sky when sharp, tinted orange when blurred.
  box_renderer->transform()->set_local_scale(Vec3(1, 3, 1));
  At(kW / 2, kH / 2);
  int edge = kW / 2;
  while (edge > 0 && Peek(edge - 1, kH / 2).r > 150) --edge;
  ASSERT_GT(edge, 10);
  const int x = edge - 3;
  ExpectNear(Peek(x, kH / 2), kSky, 2, "sharp");
  auto* blur = cam_object->AddComponent<BlurEffect>();
  blur->radius = 3;
  EXPECT_GT(At(x, kH / 2).r, kSky.r + 20) << "blurred";
  blur->set_enabled(false);
  ExpectNear(At(x, kH / 2), kSky, 2, "blur off again");
  // Unused for a few seconds of drawn frames, its targets are freed; back on, it blurs again.
  Transform* t = box_renderer->transform();
  for (int i = 0; i < 400; ++i) {
    t->set_position(Vec3(i % 2 ? 0.001f : 0.0f, 0, 5));  // a change, so the frame is drawn
    engine.Frame(1.0 / 60);
  }
  t->set_position(Vec3(0, 0, 5));
  blur->set_enabled(true);
  EXPECT_GT(At(x, kH / 2).r, kSky.r + 20) << "blurred after its targets were freed";
}

TEST_F(RenderWindow, MotionBlurFollowsPreviewScaleAndAntialiasingKeepsFlatColour) {
  auto* aa = cam_object->AddComponent<Antialiasing>();
  for (AntialiasingMode mode : {AntialiasingMode::kFxaa, AntialiasingMode::kMsaa}) {
    aa->mode = mode;
    ExpectNear(At(kW / 2, kH / 2), kOrange, 2, "antialiased centre");
    ExpectNear(Peek(5, 5), kSky, 2, "antialiased sky");
  }
  aa->set_enabled(false);
  auto* motion = cam_object->AddComponent<MotionBlurEffect>();
  At(kW / 2, kH / 2);
  int edge = kW / 2;
  while (edge < kW - 1 && Peek(edge + 1, kH / 2).r > 150) ++edge;
  const int x = edge + 3;
  ExpectNear(Peek(x, kH / 2), kSky, 2, "zero scale leaves the image");
  motion->set_preview_scale(Vec3(1, 0, 0));  // sideways
  EXPECT_GT(At(x, kH / 2).r, kSky.r + 20);
}

TEST_F(RenderWindow, OverlayQuadsDrawOverTheSceneWithTexturesAndMasks) {
  ui::Image mask;
  mask.width = mask.height = 2;
  mask.channels = 1;
  mask.pixels = {255, 255, 255, 255};
  mask.version = 1;
  ui::DrawList list;
  auto quad = [&](Vec2 a, Vec2 b, Color c, const ui::Image* tex) {
    uint32_t base = static_cast<uint32_t>(list.vertices.size());
    list.vertices.push_back({a, {0, 0}, c});
    list.vertices.push_back({{b.x, a.y}, {1, 0}, c});
    list.vertices.push_back({b, {1, 1}, c});
    list.vertices.push_back({{a.x, b.y}, {0, 1}, c});
    uint32_t first = static_cast<uint32_t>(list.indices.size());
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.indices.push_back(base + i);
    list.commands.push_back({tex, first, 6, Vec4(0)});
  };
  quad({0, 0}, {40, 40}, Color(1, 1, 1, 1), nullptr);      // opaque white, top-left
  quad({50, 0}, {90, 40}, Color(0, 0, 0, 0.5f), nullptr);  // half black over the sky
  quad({100, 0}, {140, 40}, Color(1, 0, 1, 1), &mask);     // masked magenta
  renderer->AddOverlaySource([&](std::vector<const ui::DrawList*>& out) { out.push_back(&list); });
  ExpectNear(At(20, 20), Pixel{255, 255, 255}, 1, "white quad");
  ExpectNear(Peek(70, 20), Pixel{kSky.r / 2, kSky.g / 2, kSky.b / 2}, 2, "blended quad");
  ExpectNear(Peek(120, 20), Pixel{255, 0, 255}, 2, "masked quad");
  ExpectNear(Peek(kW / 2, kH / 2), kOrange, 2, "scene under the overlay");
  // The two untextured quads next to each other go in one draw, the masked one in another.
  EXPECT_EQ(renderer->stats().pass(RenderPass::kUi).draw_calls, 2);
  mask.pixels = {0, 0, 0, 0};  // a new version must reach the GPU
  ++mask.version;
  ExpectNear(At(120, 20), kSky, 2, "mask cleared");
  EXPECT_GE(renderer->stats().ui_quads, 3);
  // A second list (another canvas) draws after the first, over it, with its own vertices.
  ui::DrawList second;
  const Color green(0, 1, 0, 1);
  second.vertices = {{{10, 10}, {0, 0}, green},
                     {{30, 10}, {1, 0}, green},
                     {{30, 30}, {1, 1}, green},
                     {{10, 30}, {0, 1}, green}};
  second.indices = {0, 1, 2, 0, 2, 3};
  second.commands.push_back({nullptr, 0, 6, Vec4(0)});
  renderer->AddOverlaySource(
      [&](std::vector<const ui::DrawList*>& out) { out.push_back(&second); });
  ExpectNear(At(20, 20), Pixel{0, 255, 0}, 1, "the second list over the first");
  ExpectNear(Peek(35, 35), Pixel{255, 255, 255}, 1, "the first list around it");
  EXPECT_EQ(renderer->stats().pass(RenderPass::kUi).draw_calls, 3);
}

TEST_F(RenderWindow, CountsDrawsStateChangesAndFragmentsPassByPass) {
  engine.Find("sun")->GetComponent<Light>()->shadows = true;
  renderer->set_log_stats(true);  // counts fragments too
  // Fragment counts arrive a few frames late.
  for (int i = 0; i < 5; ++i) At(kW / 2, kH / 2);
  const FrameStats& s = renderer->stats();
  const PassStats& sky = s.pass(RenderPass::kSky);
  const PassStats& scene = s.pass(RenderPass::kScene);
  EXPECT_EQ(sky.draw_calls, 1);
  EXPECT_EQ(scene.draw_calls, 1);
  EXPECT_EQ(scene.triangles, 12);
  EXPECT_EQ(s.pass(RenderPass::kShadow).draw_calls, 1);
  EXPECT_EQ(s.pass(RenderPass::kEffects).draw_calls, 0);
  // The box covers a part of the view; the sky is drawn where nothing else is.
  EXPECT_GT(scene.pixels, 0);
  EXPECT_LT(scene.pixels, kW * kH / 2);
  EXPECT_GT(sky.pixels, 0);
  EXPECT_LE(sky.pixels, kW * kH);
  EXPECT_GT(s.pass(RenderPass::kShadow).pixels, 0);
  int draws = 0, states = 0;
  for (const PassStats& p : s.passes) draws += p.draw_calls, states += p.state_changes;
  EXPECT_EQ(s.draw_calls, draws);
  EXPECT_EQ(s.state_changes, states);
  EXPECT_GT(scene.state_changes, 0);
  renderer->set_log_stats(false);
  At(kW / 2, kH / 2);
  EXPECT_EQ(renderer->stats().pass(RenderPass::kScene).pixels, -1) << "not counted when off";
}

TEST_F(RenderWindow, StatsOverlayShowsOverTheTopLeftWhileOn) {
  std::string error;
  ASSERT_TRUE(ui::LoadDefaultFonts(error)) << error;
  renderer->SetStatsOverlay(true);
  for (int i = 0; i < 3; ++i) At(kW / 2, kH / 2);
  const Pixel panel = Peek(8, 8);
  EXPECT_LT(panel.b, kSky.b / 2) << "the dark panel over the sky";
  EXPECT_EQ(renderer->stats().pass(RenderPass::kUi).draw_calls, 1) << "panel and text in one draw";
  ExpectNear(Peek(5, kH - 5), kSky, 2, "the scene below the panel");
  renderer->SetStatsOverlay(false);
  ExpectNear(At(8, 8), kSky, 2, "hidden again");
  EXPECT_EQ(renderer->stats().pass(RenderPass::kUi).draw_calls, 0);
}

TEST_F(RenderWindow, TheUiAtlasKeepsItsPixelsOnTheGpuThroughGrowthAndANewRenderer) {
  std::string error;
  ASSERT_TRUE(ui::LoadDefaultFonts(error)) << error;
  renderer->SetStatsOverlay(true);
  // The overlay's dark panel and its light text, both drawn from the atlas.
  auto shows_overlay = [&](const char* what) {
    for (int i = 0; i < 3; ++i) At(0, 0);
    int light = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 150; ++x) light += Peek(x, y).r > 180 && Peek(x, y).g > 180;
    EXPECT_LT(Peek(8, 8).b, kSky.b / 2) << what << ": the panel";
    EXPECT_GT(light, 20) << what << ": the text";
  };
  shows_overlay("first drawn");
  const ui::UiAtlas& atlas = ui::UiAtlas::Of(engine);
  EXPECT_TRUE(atlas.image().pixels.empty()) << "no copy on the CPU";
  EXPECT_TRUE(atlas.image().patches.empty()) << "every glyph handed over";
  // A block too tall for the atlas grows it: the glyphs' rows go with it.
  const int height = atlas.image().height;
  ui::AtlasRect block;
  ASSERT_TRUE(ui::UiAtlas::Of(engine).Allocate(ui::UiAtlas::kWidth - 8, height, block));
  EXPECT_GT(atlas.image().height, height);
  shows_overlay("grown");
  // A renderer that never saw the glyphs has them baked again.
  OpenRenderer(1);
  renderer->SetStatsOverlay(true);
  shows_overlay("a new renderer");
}

TEST_F(RenderWindow, MeshesSharingAMeshAndMaterialDrawInstancedEachWithItsPoseAndColour) {
  // Hundreds of boxes, each its own colour, alternating between two meshes: two draws, the
  // second starting hundreds of instances into the frame's instance data. Every box shows
  // where it stands in its colour, whichever draw its instance went to.
  box_renderer->set_enabled(false);
  const std::shared_ptr<Mesh> meshes[2] = {std::make_shared<Mesh>(MakeBox()),
                                           std::make_shared<Mesh>(MakeBox())};
  const int columns = 30, rows = 20;
  std::vector<std::pair<Vec3, Pixel>> expected;
  for (int i = 0; i < columns * rows; ++i) {
    GameObject* o = engine.CreateObject("box" + std::to_string(i));
    const Vec3 at((i % columns - columns / 2) * 1.5f, (i / columns - rows / 2) * 1.5f, 30);
    o->transform().set_position(at);
    auto* r = o->AddComponent<MeshRenderer>();
    r->set_mesh(meshes[i % 2]);
    r->unlit = true;
    const int red = i % 16, green = i / 16 % 16;
    r->color = Color(red / 15.0f, green / 15.0f, 0.5f, 1);
    expected.push_back({at, Pixel{red * 17, green * 17, 128}});
  }
  At(0, 0);
  EXPECT_EQ(renderer->stats().pass(RenderPass::kScene).draw_calls, 2);
  for (int i : {0, 1, 77, 300, 454, 455, 456, 598, 599}) {
    const Vec3 p = cam->WorldToScreenPoint(expected[i].first);
    ExpectNear(Peek(static_cast<int>(p.x), static_cast<int>(p.y)), expected[i].second, 2,
               ("box " + std::to_string(i)).c_str());
  }
}

TEST_F(RenderWindow, AScaledViewShadesFewerPixelsAndStretchesOverTheWholeRectangle) {
  OpenRenderer(0.5f);
  renderer->set_log_stats(true);
  for (int i = 0; i < 5; ++i) At(kW / 2, kH / 2);
  const FrameStats& s = renderer->stats();
  EXPECT_LE(s.pass(RenderPass::kScene).pixels + s.pass(RenderPass::kSky).pixels, kW * kH / 4);
  EXPECT_EQ(s.pass(RenderPass::kEffects).draw_calls, 1) << "the stretch to the window";
  EXPECT_EQ(s.pass(RenderPass::kEffects).pixels, kW * kH);
  ExpectNear(Peek(kW / 2, kH / 2), kOrange, 2, "the box at the centre");
  ExpectNear(Peek(5, 5), kSky, 2, "the sky to the corner");
  ExpectNear(Peek(kW - 2, kH - 2), kSky, 2, "and to the far corner");
}

}  // namespace
TEST_F(RenderWindow, AScaledInsetViewLeavesTheViewUnderItOutsideItsRectangle) {
  OpenRenderer(0.5f);
  auto* inset = engine.CreateObject("inset")->AddComponent<Camera>();
  inset->depth = 1;
  inset->viewport = Vec4(0.5f, 0.5f, 0.5f, 0.5f);  // the top-right quarter
  inset->clear_flags = ClearFlags::kSolidColor;
  inset->background = Color(0, 1, 0, 1);
  inset->transform()->set_position(Vec3(0, 50, 0));  // looks at nothing
  ExpectNear(At(kW - 4, 4), Pixel{0, 255, 0}, 2, "the inset's far corner");
  ExpectNear(Peek(kW / 2 + 4, kH / 2 - 4), Pixel{0, 255, 0}, 2, "the inset's near corner");
  ExpectNear(Peek(kW / 2 - 4, kH / 2 + 4), kOrange, 2, "the box beside the inset");
  ExpectNear(Peek(kW / 2 - 40, 4), kSky, 2, "the main view beside the inset");
  ExpectNear(Peek(4, kH - 4), kSky, 2, "the main view's far corner");
}

TEST_F(RenderWindow, AMeshFarFromTheCameraDrawsItsSimplerMeshWithABandAroundTheSwitch) {
  // A sphere of 168 triangles, 12 (a box) beyond 20 m; its bounds reach 0.87 m from its centre.
  box_renderer->set_mesh(std::make_shared<Mesh>(MakeSphere(0.5f, 8, 12)));
  box_renderer->set_lod_mesh(std::make_shared<Mesh>(MakeBox()), 20);
  struct Step {
    float z;
    int64_t triangles;
  } steps[] = {
      {10, 168},  // near
      {22, 168},  // past the switch, within its band: still the full mesh
      {24, 12},   // beyond the band
      {20, 12},   // back inside the switch, within its band: still the simple one
      {19, 168},  // within the band's near edge
  };
  for (const Step& step : steps) {
    box_renderer->transform()->set_position(Vec3(0, 0, step.z));
    At(kW / 2, kH / 2);
    EXPECT_EQ(renderer->stats().pass(RenderPass::kScene).triangles, step.triangles)
        << "at " << step.z << " m";
    ExpectNear(Peek(kW / 2, kH / 2), kOrange, 2, "either mesh shows in the renderer's colour");
  }
}

TEST_F(RenderWindow, InstancesOfASharedMeshDrawInOneCallPerLevelOfDetail) {
  box_renderer->set_enabled(false);
  auto sphere = std::make_shared<Mesh>(MakeSphere(0.5f, 8, 12));
  auto box = std::make_shared<Mesh>(MakeBox());
  for (int i = 0; i < 6; ++i) {
    GameObject* o = engine.CreateObject("item" + std::to_string(i));
    o->transform().set_position(Vec3((i % 3 - 1) * 2.0f, 0, i < 3 ? 10 : 40));
    auto* r = o->AddComponent<MeshRenderer>();
    r->set_mesh(sphere);
    r->set_lod_mesh(box, 20);
    r->unlit = true;
  }
  At(0, 0);
  const PassStats& scene = renderer->stats().pass(RenderPass::kScene);
  EXPECT_EQ(scene.draw_calls, 2) << "the three near spheres, then the three far boxes";
  EXPECT_EQ(scene.triangles, 3 * 168 + 3 * 12);
}

TEST_F(RenderWindow, TheFramePacingSwitchesBothWaysBeforeTheNextFrame) {
  EXPECT_FALSE(renderer->unlimited());
  SetFramePacing(engine, FramePacing::kUnlimited);
  renderer->WaitForNextFrame();
  EXPECT_TRUE(renderer->unlimited());
  EXPECT_FALSE(renderer->vsync()) << "no wait in the swap either";
  SetFramePacing(engine, FramePacing::kDisplay);
  renderer->WaitForNextFrame();
  EXPECT_FALSE(renderer->unlimited());
  // Opened uncapped, the window starts unlimited and says so to the engine.
  engine.RemoveSystem(renderer.get());
  RendererOptions o;
  o.width = kW;
  o.height = kH;
  o.uncapped = true;
  renderer = std::make_unique<Renderer>(engine, o);
  ASSERT_TRUE(renderer->Open()) << renderer->error();
  engine.AddSystem(renderer.get());
  EXPECT_TRUE(renderer->unlimited());
  EXPECT_EQ(GetFramePacing(engine), FramePacing::kUnlimited);
}

TEST_F(RenderWindow, StillCastersAreDrawnIntoTheShadowMapOnceAndMovingOnesEveryFrame) {
  // Looking down on a lit floor; the sun slants toward +Z, so a box casts onto the floor just
  // past it. Box "still" stands; box "mover" creeps along every frame.
  cam_object->transform().set_position(Vec3(0, 9, 0));
  cam_object->transform().set_euler_angles(Vec3(90, 0, 0));
  auto* sun = engine.Find("sun")->GetComponent<Light>();
  sun->transform()->set_euler_angles(Vec3(50, 0, 0));
  sun->shadows = true;
  sun->shadow_strength = 1;
  sun->shadow_distance = 30;
  GameObject* floor = engine.CreateObject("floor");
  auto* fr = floor->AddComponent<MeshRenderer>();
  fr->set_mesh(std::make_shared<Mesh>(MakePlane(30, 30)));
  fr->cast_shadows = false;
  MeshRenderer* still = box_renderer;
  still->unlit = false;
  still->transform()->set_position(Vec3(-2, 1, 0));
  GameObject* m = engine.CreateObject("mover");
  auto* mover = m->AddComponent<MeshRenderer>();
  mover->set_mesh(std::make_shared<Mesh>(MakeBox()));
  auto brightness = [&](const Vec3& world) {
    const Vec3 p = cam->WorldToScreenPoint(world);
    const Pixel px = Peek(static_cast<int>(p.x), static_cast<int>(p.y));
    return px.r + px.g + px.b;
  };
  auto frame = [&](int i) {
    mover->transform()->set_position(Vec3(2 + 0.001f * i, 1, 0));
    At(0, 0);
  };
  frame(0);
  EXPECT_EQ(renderer->stats().shadow_maps, 1) << "nothing has rested yet: the frame's map alone";
  EXPECT_LT(brightness(Vec3(-2, 0, 1.3f)), brightness(Vec3(0, 0, 1.3f)) * 3 / 4);
  for (int i = 1; i < 40; ++i) frame(i);
  EXPECT_EQ(renderer->stats().shadow_maps, 2) << "the kept map and the frame's";
  // The shadow falls about a metre past each box (toward +Z); a bare patch of floor beside.
  const Vec3 shade_of_still(-2, 0, 1.3f), bare(0, 0, 1.3f);
  EXPECT_LT(brightness(shade_of_still), brightness(bare) * 3 / 4) << "the still box's shadow";
  EXPECT_LT(brightness(Vec3(2, 0, 1.3f)), brightness(bare) * 3 / 4) << "the mover's shadow";
  EXPECT_EQ(renderer->stats().pass(RenderPass::kShadow).triangles, 12)
      << "only the moving box is drawn again; the still one's shadow is kept";
  // A jump of the mover leaves nothing where it was.
  mover->transform()->set_position(Vec3(5, 1, 0));
  At(0, 0);
  EXPECT_GT(brightness(Vec3(2, 0, 1.3f)), brightness(bare) * 9 / 10) << "no shadow left behind";
  EXPECT_LT(brightness(Vec3(5, 0, 1.3f)), brightness(bare) * 3 / 4) << "the mover's new shadow";
  EXPECT_LT(brightness(shade_of_still), brightness(bare) * 3 / 4) << "the still box's, kept";
  // The still box moves: its shadow goes with it in the very frame it moved.
  still->transform()->set_position(Vec3(-4, 1, 0));
  frame(40);
  EXPECT_LT(brightness(Vec3(-4, 0, 1.3f)), brightness(bare) * 3 / 4) << "the moved box's shadow";
  EXPECT_GT(brightness(shade_of_still), brightness(bare) * 9 / 10) << "no shadow left behind";
  // Switched off, it casts nothing.
  still->set_enabled(false);
  frame(41);
  EXPECT_GT(brightness(Vec3(-4, 0, 1.3f)), brightness(bare) * 9 / 10) << "gone with its box";
  // Back on, and the mover at rest: once both have stood still, the scene reads the kept map
  // and the frame's goes after a few seconds of drawn frames.
  still->set_enabled(true);
  for (int i = 0; i < 40; ++i) At(0, 0);
  EXPECT_LT(brightness(Vec3(-4, 0, 1.3f)), brightness(bare) * 3 / 4) << "the still box's, kept";
  EXPECT_LT(brightness(Vec3(2, 0, 1.3f)), brightness(bare) * 3 / 4) << "the mover's, kept";
  for (int i = 0; i < 420; ++i) {
    cam->background.r = (i % 2) * 0.01f;  // a change that redraws the frame, nothing else
    engine.Frame(1.0 / 60);
  }
  At(0, 0);
  EXPECT_EQ(renderer->stats().shadow_maps, 1) << "the kept map alone";
  EXPECT_LT(brightness(Vec3(-4, 0, 1.3f)), brightness(bare) * 3 / 4);
  EXPECT_EQ(renderer->stats().pass(RenderPass::kShadow).triangles, 0) << "nothing drawn again";
}

}  // namespace engine::render
