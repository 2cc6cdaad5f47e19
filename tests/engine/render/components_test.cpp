// Render components without GL: a headless renderer and the CPU side of every component.
#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/render/components.h"
#include "engine/render/effects.h"
#include "engine/render/frame_signature.h"
#include "engine/render/generated_mesh.h"
#include "engine/render/register_components.h"
#include "engine/render/renderer.h"

namespace engine::render {
namespace {

// Resolves assets from the global table, as the scene loader does.
class AssetContext : public DirectResolveContext {
 public:
  // A lookup that fails explains itself through error, which is passed on untouched.
  std::shared_ptr<void> ResolveAsset(std::string_view kind, std::string_view name,
                                     std::string& error) override {
    return Assets::Global().Get(kind, name, error);
  }
};

// Gives each test its own engine and an unopened-window renderer that runs as one of the engine's
// systems. The tests then create objects, step frames by hand and read the components' CPU state
// directly.
class RenderHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    log::SetStderrEnabled(false);
    // Drops lines captured earlier in the process, so a test that looks for a log line finds only
    // what it caused itself.
    log::ClearCapture();
    RendererOptions o;
    o.headless = true;
    o.width = 640;
    o.height = 360;
    renderer = std::make_unique<Renderer>(engine, o);
    ASSERT_TRUE(renderer->Open());
    engine.AddSystem(renderer.get());
  }
  void TearDown() override {
    // The engine was handed a raw pointer, so the renderer is taken out of its systems before the
    // fixture's members are destroyed.
    engine.RemoveSystem(renderer.get());
    log::SetStderrEnabled(true);
  }
  // Advances a fixed 1/60 s per frame with no real waiting, so 30 frames are half a second of game
  // time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(1.0 / 60);
  }
  // Sets a field the way loaded data would, through the type's field table, and returns false when
  // the value is refused. The field must exist on the type, as the lookup result is used at once;
  // the text about what was expected is dropped.
  bool Assign(Component& c, const char* field, const Value& v) {
    AssetContext ctx;
    std::string expected;
    return c.type().FindField(field)->assign(c, v, ctx, expected);
  }

  // Declared before the renderer, which is built on it: members are destroyed in reverse order, so
  // the engine outlives the renderer.
  Engine engine;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(RenderHeadless, OpensNoWindowAndSetsTheScreenSize) {
  EXPECT_FALSE(renderer->is_open());
  EXPECT_EQ(engine.screen().width, 640);
  EXPECT_EQ(engine.screen().height, 360);
  bool called = false, ok = true;
  std::string why;
  // The callback must run before this call returns: it writes to locals by reference and called is
  // checked on the very next line.
  renderer->RequestScreenshot(
      "/nonexistent/x.png", [&](bool k, const std::string& e) { called = true, ok = k, why = e; });
  EXPECT_TRUE(called);
  EXPECT_FALSE(ok);
  EXPECT_NE(why.find("headless"), std::string::npos);
  EXPECT_EQ(renderer->WaitForNextFrame(), 0);
}

// Goes through the reflected SetEnabled, as a script call would, and runs a frame in each state so
// that a component switched off, and then on again, passes through the renderer while the others
// stay active.
TEST_F(RenderHeadless, CamerasAndImageEffectsSwitchOnAndOffWhileFramesRun) {
  GameObject* o = engine.CreateObject("cam");
  auto* cam = o->AddComponent<Camera>();
  auto* blur = o->AddComponent<BlurEffect>();
  auto* motion = o->AddComponent<MotionBlurEffect>();
  auto* aa = o->AddComponent<Antialiasing>();
  auto* mesh = engine.CreateObject("box")->AddComponent<MeshRenderer>();
  ASSERT_TRUE(Assign(*mesh, "mesh", Value("mesh:box")));
  // The mesh asset resolves to CPU data even though no GL context exists to upload it.
  ASSERT_TRUE(mesh->mesh);
  Frames(2);
  for (Component* c : std::vector<Component*>{cam, blur, motion, aa}) {
    ASSERT_TRUE(engine.Call(*c, "SetEnabled", Value(false))) << c->type().name();
    EXPECT_FALSE(c->enabled());
    Frames(1);
    ASSERT_TRUE(engine.Call(*c, "SetEnabled", Value(true)));
    EXPECT_TRUE(c->enabled());
    Frames(1);
  }
  EXPECT_EQ(renderer->stats().draw_calls, 0);  // headless draws nothing
}

TEST_F(RenderHeadless, PreviewScaleIsAVectorSettableAtRunTime) {
  auto* motion = engine.CreateObject("cam")->AddComponent<MotionBlurEffect>();
  ASSERT_TRUE(Assign(*motion, "previewScale", Value(Value::List{1.0, 0.5, 0.25})));
  EXPECT_EQ(motion->preview_scale, Vec3(1, 0.5f, 0.25f));
  // Two numbers do not make a Vec3; the assignment is refused instead of filling the missing axis.
  EXPECT_FALSE(Assign(*motion, "previewScale", Value(Value::List{1.0, 0.5})));
  ASSERT_TRUE(engine.Call(*motion, "SetPreviewScale", Value("0 2 3")));
  EXPECT_EQ(motion->preview_scale, Vec3(0, 2, 3));
  // Call still returns true here: it reports that the method was found and run, not that the
  // method liked its argument. The refusal shows in the unchanged vector and the captured log
  // line.
  ASSERT_TRUE(engine.Call(*motion, "SetPreviewScale", Value("oops")));
  EXPECT_EQ(motion->preview_scale, Vec3(0, 2, 3));  // a bad value is refused with a log line
  EXPECT_FALSE(log::CapturedLines().empty());
}

TEST_F(RenderHeadless, FogAndTextureOffsetChangeAtRunTime) {
  auto* rs = engine.CreateObject("settings")->AddComponent<RenderSettings>();
  ASSERT_TRUE(engine.Call(*rs, "SetFogEnd", Value(42.0)));
  ASSERT_TRUE(engine.Call(*rs, "SetFogEnabled", Value(false)));
  EXPECT_EQ(rs->fog_end, 42);
  EXPECT_FALSE(rs->fog);
  auto* floor = engine.CreateObject("floor")->AddComponent<MeshRenderer>();
  // Vectors reach a method as text, with the numbers separated by blanks: "0 1.5" becomes Vec2(0,
  // 1.5).
  ASSERT_TRUE(engine.Call(*floor, "SetTextureOffset", Value("0 1.5")));
  EXPECT_EQ(floor->texture_offset, Vec2(0, 1.5f));
  ASSERT_TRUE(Assign(*floor, "texture", Value("texture:checker")));
  // The kind is right but no such texture exists, so resolving the name fails and with it the
  // assignment.
  EXPECT_FALSE(Assign(*floor, "texture", Value("texture:nope")));
  EXPECT_FALSE(Assign(*floor, "mesh", Value("box")));  // needs the kind prefix
}

TEST_F(RenderHeadless, ParticlesBurstEmitAgeAndStop) {
  engine.screen().drawn = true;  // effects simulate where they are drawn
  GameObject* o = engine.CreateObject("smoke");
  o->transform().set_position(Vec3(0, 2, 0));
  auto* ps = o->AddComponent<ParticleSystem>();  // plays on awake
  EXPECT_TRUE(ps->is_playing());
  // The system is already playing by now, having started inside AddComponent, so these settings
  // take effect on a running emitter.
  ps->emission_rate = 60;
  ps->lifetime = 0.5f;
  ps->lifetime_spread = 0;
  // At 60 per second, half a second asks for about 30 particles, and a 0.5 s lifetime frees hardly
  // any places in that time. The pool of 20 is therefore what limits the count.
  ps->max_particles = 20;
  Frames(30);  // 0.5 s at 60 per second, capped by the pool
  EXPECT_GT(ps->particle_count(), 0);
  EXPECT_LE(ps->particle_count(), 20);
  ASSERT_TRUE(engine.Call(*ps, "Stop"));
  EXPECT_FALSE(ps->is_playing());
  Frames(40);  // every particle outlives its 0.5 s
  EXPECT_EQ(ps->particle_count(), 0);
  // Emit works on a stopped system and adds its particles at once, without a frame; the isPlaying
  // check below shows that it does not start playback either.
  ASSERT_TRUE(engine.Call(*ps, "Emit", Value(5)));
  EXPECT_EQ(ps->particle_count(), 5);
  Value playing;
  ASSERT_TRUE(ps->type().ReadMember(*ps, "isPlaying", playing));
  EXPECT_FALSE(playing.as_bool());
  // Removes the five emitted particles; otherwise they would be counted with the burst.
  ps->Clear();
  ps->burst = 7;
  ps->emission_rate = 0;
  // The burst comes out inside Play itself. With the emission rate at 0 and no frame run, the
  // count is exactly 7.
  ps->Play();
  EXPECT_EQ(ps->particle_count(), 7);
  EXPECT_TRUE(ps->is_playing());
}

TEST_F(RenderHeadless, ParticlesFallUnderGravityAndGrowOverLife) {
  engine.screen().drawn = true;  // effects simulate where they are drawn
  auto* ps = engine.CreateObject("debris")->AddComponent<ParticleSystem>();
  // The system began playing when it was added, so it is stopped and emptied to leave the single
  // particle emitted below as the only one.
  ps->Stop();
  ps->Clear();
  // With no launch speed, spawn radius or drag, gravity alone moves the particle, starting at rest
  // from the origin.
  ps->speed = 0;
  ps->radius = 0;
  ps->gravity = 1;
  ps->drag = 0;
  ps->start_size = 1;
  ps->end_size = 3;
  ps->lifetime = 10;
  ps->lifetime_spread = 0;
  ps->Emit(1);
  Frames(60);
  ASSERT_EQ(ps->particle_count(), 1);
  const Particle& p = ps->particles()[0];
  // The exact fall is 4.905 m. Stepping at 1/60 s lands about 0.08 m to one side of it, depending
  // on whether speed or position is updated first, and the tolerance covers both.
  EXPECT_NEAR(p.position.y, -0.5f * 9.81f, 0.2f);  // about g t^2 / 2 after one second
  // One second of a ten second life is a tenth of the way from size 1 to size 3: 1 + 0.1 * 2 =
  // 1.2.
  EXPECT_NEAR(ps->SizeOf(p), 1.2f, 0.01f);
}

TEST_F(RenderHeadless, ParticlesFreezeWhileTheGameIsPaused) {
  engine.screen().drawn = true;  // effects simulate where they are drawn
  auto* ps = engine.CreateObject("smoke")->AddComponent<ParticleSystem>();
  Frames(10);
  int before = ps->particle_count();
  // Frames keep running with the same 1/60 s step, but scaled to zero game time, so particles
  // should neither be born nor expire.
  engine.time().set_time_scale(0);
  Frames(30);
  EXPECT_EQ(ps->particle_count(), before);
}

TEST_F(RenderHeadless, TrailLeavesPointsThatExpireAndBreaksWhenNotEmitting) {
  engine.screen().drawn = true;  // effects simulate where they are drawn
  GameObject* o = engine.CreateObject("wheel");
  auto* trail = o->AddComponent<TrailRenderer>();
  trail->time = 1;
  trail->min_distance = 0.1f;
  // Each step of 0.5 m exceeds min_distance, so every frame leaves a point. The 20 frames last a
  // third of a second, well within the trail's one second, so none has expired yet.
  for (int i = 0; i < 20; ++i) {
    o->transform().set_position(Vec3(0, 0, i * 0.5f));
    Frames(1);
  }
  EXPECT_EQ(trail->point_count(), 20);
  EXPECT_NEAR(trail->points().back().side.x, 1, 1e-4);  // across a path heading +Z
  ASSERT_TRUE(engine.Call(*trail, "SetEmitting", Value(false)));
  // The object moves on for five frames without adding points, opening a gap in the path between z
  // = 9.5 and z = 12.
  for (int i = 0; i < 5; ++i) {
    o->transform().set_position(Vec3(0, 0, 10 + i * 0.5f));
    Frames(1);
  }
  EXPECT_EQ(trail->point_count(), 20);
  trail->SetEmitting(true);
  Frames(1);
  // The first point after the gap is marked so that the strip does not bridge the stretch
  // travelled while emission was off.
  EXPECT_TRUE(trail->points().back().break_before);
  // 70 frames are about 1.17 s. The count ends at one, not zero, because the trail is still
  // emitting at the object's resting place.
  Frames(70);  // over a second later every earlier point has faded out
  EXPECT_EQ(trail->point_count(), 1);
}

TEST_F(RenderHeadless, EffectsRestWhereNothingIsDrawn) {
  // The headless renderer leaves the flag false; tests that need simulated effects set it
  // themselves after SetUp.
  ASSERT_FALSE(engine.screen().drawn);
  GameObject* o = engine.CreateObject("wheel");
  auto* smoke = o->AddComponent<ParticleSystem>();
  auto* trail = o->AddComponent<TrailRenderer>();
  smoke->burst = 5;
  smoke->Play();
  smoke->Emit(5);
  for (int i = 0; i < 20; ++i) {
    o->transform().set_position(Vec3(0, 0, i * 0.5f));
    Frames(1);
  }
  // Resting is not the same as being stopped or disabled: the play state and the enabled flags
  // stay as they were, while the burst, the explicit Emit and the movement leave nothing behind.
  EXPECT_TRUE(smoke->is_playing());
  EXPECT_EQ(smoke->particle_count(), 0);
  EXPECT_EQ(trail->point_count(), 0);
  EXPECT_TRUE(smoke->enabled() && trail->enabled());
}

TEST_F(RenderHeadless, TrailNeverHoldsMoreThanItsMaximum) {
  engine.screen().drawn = true;  // effects simulate where they are drawn
  GameObject* o = engine.CreateObject("wheel");
  auto* trail = o->AddComponent<TrailRenderer>();
  trail->max_points = 8;
  // Fifty positions compete for eight places, so earlier points have to give way: the newest, at x
  // = 49, must still be the last one held.
  for (int i = 0; i < 50; ++i) {
    o->transform().set_position(Vec3(i, 0, 0));
    Frames(1);
  }
  EXPECT_EQ(trail->point_count(), 8);
  EXPECT_FLOAT_EQ(trail->points().back().position.x, 49);
}

TEST_F(RenderHeadless, GeneratedMeshesReachTheirMeshRendererWhereTheScreenIsDrawn) {
  float height = 0;
  // The drawn pass has to come first, as it stores the height that the undrawn pass compares
  // against.
  for (bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn" : "not drawn");
    engine.screen().drawn = drawn;
    // A detached object does not start its components until Activate, so the ribbon's points and
    // options are in place before the mesh is generated.
    GameObject* road = engine.CreateDetached("road", nullptr, nullptr);
    auto* r = road->AddComponent<MeshRenderer>();
    auto* ribbon = road->AddComponent<RibbonMesh>();
    ribbon->points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    ribbon->closed = true;
    ribbon->subdivisions = 3;
    engine.Activate(road);
    // Closed, four control points make four spans, and three subdivisions split each into four: 16
    // points. A closed ribbon then has 16 segments of two triangles.
    EXPECT_EQ(ribbon->SmoothedPath().size(), 16u);
    GameObject* hills = engine.CreateDetached("hills", nullptr, nullptr);
    auto* h = hills->AddComponent<MeshRenderer>();
    auto* terrain = hills->AddComponent<TerrainMesh>();
    engine.Activate(hills);
    if (drawn) {
      ASSERT_TRUE(r->mesh && h->mesh);
      EXPECT_EQ(r->mesh->triangle_count(), 16u * 2);
      height = terrain->HeightAt(30, 40);
      // Rules out flat ground, where the equality in the second pass would prove nothing.
      EXPECT_NE(height, 0.0f);
    } else {
      // Headless: nothing to draw, but the heights the game reads are the same.
      EXPECT_FALSE(r->mesh || h->mesh);
      EXPECT_EQ(terrain->HeightAt(30, 40), height);
    }
  }

  // The screen is still marked undrawn from the loop's last pass, so the message about the absent
  // MeshRenderer does not depend on drawing.
  GameObject* lonely = engine.CreateDetached("lonely", nullptr, nullptr);
  lonely->AddComponent<TerrainMesh>();
  engine.Activate(lonely);
  EXPECT_TRUE(log::CaptureContains(
      "terrain on \"lonely\": needs a MeshRenderer on the same object; nothing is drawn"));
}

TEST(SmoothPath, PassesThroughTheControlPoints) {
  std::vector<Vec3> p{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  std::vector<Vec3> s = SmoothPath(p, true, 2);
  ASSERT_EQ(s.size(), 12u);
  // Two subdivisions put three samples on each span, so control point i sits at index 3 * i.
  for (size_t i = 0; i < p.size(); ++i) EXPECT_LT(glm::distance(s[i * 3], p[i]), 1e-4f);
  std::vector<Vec3> open = SmoothPath(p, false, 2);
  // An open path has only three spans, and its end point is added once more after them: 3 * 3 + 1
  // = 10.
  ASSERT_EQ(open.size(), 3u * 3 + 1);
  EXPECT_EQ(open.back(), p.back());
}

TEST(ParseFloats, AcceptsBlanksAndCommasOnly) {
  float v[3];
  // With 3 and 3 as the counts, exactly three numbers pass; two or four are refused below.
  EXPECT_TRUE(ParseFloats("1, 2 3", v, 3, 3));
  EXPECT_EQ(v[2], 3);
  EXPECT_FALSE(ParseFloats("1 2", v, 3, 3));
  EXPECT_FALSE(ParseFloats("1 2 3 4", v, 3, 3));
  EXPECT_FALSE(ParseFloats("1 x 3", v, 3, 3));
  // Standard float parsing reads "nan" as a number, so it has to be turned away explicitly.
  EXPECT_FALSE(ParseFloats("1 nan 3", v, 3, 3));
}

}  // namespace
}  // namespace engine::render

namespace engine::render {
namespace {

TEST_F(RenderHeadless, FrameSignatureChangesExactlyWhenThePictureWould) {
  engine.screen().drawn = true;  // effects simulate where they are drawn
  engine.CreateObject("cam")->AddComponent<Camera>();
  GameObject* box = engine.CreateObject("box");
  auto* r = box->AddComponent<MeshRenderer>();
  ASSERT_TRUE(Assign(*r, "mesh", Value("mesh:box")));
  ui::DrawList list;
  list.vertices.push_back({{0, 0}, {0, 0}, Color(1)});
  // The overlay holds a pointer to the list, so edits made to its vertices later on reach the next
  // signature.
  std::vector<const ui::DrawList*> overlay{&list};
  auto sig = [&] { return FrameSignature(engine, 640, 360, overlay); };

  const uint64_t still = sig();
  // Time passes but nothing visible changes, so the frame count and the clock must not enter the
  // signature.
  Frames(3);
  EXPECT_EQ(sig(), still) << "nothing moved";
  EXPECT_NE(FrameSignature(engine, 641, 360, overlay), still) << "resized";

  box->transform().set_position(Vec3(0, 0, 1));
  // From here each change is compared with the signature taken just before it, not with the first
  // one, so every kind of change has to register by itself.
  const uint64_t moved = sig();
  EXPECT_NE(moved, still);
  r->color = Color(1, 0, 0, 1);
  const uint64_t tinted = sig();
  EXPECT_NE(tinted, moved);
  list.vertices[0].color = Color(0, 0, 0, 1);
  const uint64_t ui_changed = sig();
  EXPECT_NE(ui_changed, tinted);
  r->set_enabled(false);
  EXPECT_NE(sig(), ui_changed) << "a hidden mesh";

  // Live particles move on their own: every frame is new while any are alive.
  auto* smoke = engine.CreateObject("smoke")->AddComponent<ParticleSystem>();
  smoke->Emit(3);
  // No frame runs between the two calls, yet they differ: while particles live, the signature is
  // not a plain function of the scene's state. Once they are cleared, it repeats again.
  EXPECT_NE(sig(), sig());
  smoke->Stop();
  smoke->Clear();
  EXPECT_EQ(sig(), sig());
}

}  // namespace
}  // namespace engine::render
