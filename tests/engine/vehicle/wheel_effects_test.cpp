/*
 * Checks the skid sound, tyre smoke and tyre marks that WheelEffects makes for a wheel of a
 * simulated truck. Smoke and marks come from the same request: a test drives the truck, calls
 * EmitTyreSmoke and then simulates one step, over and over, and EndSkidTrail closes the mark. The
 * sound is switched separately with PlayAudio and StopAudio. Most tests share a fixture whose
 * truck has already settled on its springs, since smoke needs a wheel that touches the ground. The
 * headless test builds its own world because drawing must be off before the effects are added.
 */
#include "engine/vehicle/wheel_effects.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_components.h"
#include "engine/physics/testing/physics_test_context.h"
#include "engine/render/effects.h"
#include "engine/render/register_components.h"
#include "engine/vehicle/register_components.h"

namespace engine::vehicle::testing {
namespace {

using physics::testing::BuildTestVehicle;
using physics::testing::PhysicsTestContext;
using physics::testing::TestVehicle;
using physics::testing::TestVehicleRideHeight;
using render::TrailRenderer;

// A four-wheeled test truck on a big floor, WheelEffects on every wheel, no prefab pieces:
// everything the effects need is made by them.
class WheelEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The component types are registered before the truck is built and before AddComponent asks
    // for them.
    render::RegisterComponents();
    audio::RegisterComponents();
    RegisterComponents();
    ctx.CreateFloor(0, 2000);
    car = BuildTestVehicle(ctx.engine(), Vec3(0, TestVehicleRideHeight() + 0.05f, 0));
    for (int i = 0; i < 4; ++i)
      effects[i] = car.wheels[i]->game_object()->AddComponent<WheelEffects>();
    ctx.Simulate(50);  // settle on the springs
    fx = effects[0];
  }
  // Drives forward, laying marks with wheel 0 for `steps` fixed steps.
  void Skid(int steps) {
    // Request and step alternate, so the wheel is asked once per fixed step, as it would be during
    // a real slide.
    for (int i = 0; i < steps; ++i) {
      car.Drive(1500, 0);
      fx->EmitTyreSmoke();
      ctx.Simulate(1);
    }
  }
  physics::WheelHit Contact() const {
    // The check is not fatal: a wheel off the ground marks the test as failed, but the caller
    // still gets a hit, one that holds no real contact.
    physics::WheelHit hit;
    EXPECT_TRUE(car.wheels[0]->GetGroundHit(hit));
    return hit;
  }
  size_t TrailObjects() {
    // The search covers the whole engine, so it also counts finished trails that no longer hang
    // under the wheel.
    return ctx.engine().FindObjectsOfType<TrailRenderer>(true).size();
  }

  // The context is declared before the audio system, which holds a pointer to its engine; members
  // are destroyed in reverse order, so the engine outlives that pointer.
  PhysicsTestContext ctx;
  audio::AudioSystem audio_system{audio::AudioSystem::Output::kNull, &ctx.engine()};
  TestVehicle car;
  WheelEffects* effects[4] = {};
  WheelEffects* fx = nullptr;
};

TEST_F(WheelEffectsTest, SkidSoundStartsOnceLoopsAndStops) {
  ASSERT_NE(fx->skid_sound, nullptr);
  EXPECT_EQ(fx->skid_sound->clip.name, "SkidLoop");
  EXPECT_TRUE(fx->skid_sound->loop);
  EXPECT_FALSE(fx->playing_audio());
  fx->PlayAudio();
  EXPECT_TRUE(fx->playing_audio());
  ctx.Simulate(30);
  const double at = fx->skid_sound->time();
  fx->PlayAudio();  // called every step while sliding: must not restart the loop
  // No step runs between the two readings, so the times must match exactly; a restart would have
  // moved the position.
  EXPECT_DOUBLE_EQ(fx->skid_sound->time(), at);
  ctx.Simulate(400);  // longer than the clip
  EXPECT_TRUE(fx->playing_audio());
  Value flag;
  // The same flag must also be readable by its member name, not just through the C++ accessor.
  ASSERT_TRUE(fx->type().ReadMember(*fx, "PlayingAudio", flag));
  EXPECT_TRUE(flag.as_bool());
  fx->StopAudio();
  EXPECT_FALSE(fx->playing_audio());
  EXPECT_FALSE(effects[1]->playing_audio());  // each wheel has its own sound
}

TEST(WheelEffectsHeadless, WhereNothingIsDrawnTheWheelMakesNoSmokeOrMarksButStillSounds) {
  render::RegisterComponents();
  audio::RegisterComponents();
  RegisterComponents();
  PhysicsTestContext ctx;
  audio::AudioSystem audio_system{audio::AudioSystem::Output::kNull, &ctx.engine()};
  // Set before WheelEffects is added, so the component meets an undrawn screen from its very
  // start.
  ctx.engine().screen().drawn = false;
  ctx.CreateFloor(0, 2000);
  TestVehicle car = BuildTestVehicle(ctx.engine(), Vec3(0, TestVehicleRideHeight() + 0.05f, 0));
  auto* fx = car.wheels[0]->game_object()->AddComponent<WheelEffects>();
  ctx.Simulate(50);
  for (int i = 0; i < 40; ++i) {
    car.Drive(1500, 0);
    fx->EmitTyreSmoke();
    fx->PlayAudio();
    ctx.Simulate(1);
  }
  EXPECT_FALSE(fx->laying_marks());
  EXPECT_EQ(fx->trail_count(), 0);
  EXPECT_TRUE(ctx.engine().FindObjectsOfType<TrailRenderer>(true).empty());
  EXPECT_TRUE(ctx.engine().FindObjectsOfType<render::ParticleSystem>(true).empty());
  EXPECT_TRUE(fx->playing_audio());
}

TEST_F(WheelEffectsTest, SmokeOnlyWhenAskedAtTheContactPoint) {
  render::ParticleSystem* smoke = fx->smoke.get();
  ASSERT_NE(smoke, nullptr);
  ctx.Simulate(100);
  EXPECT_EQ(smoke->particle_count(), 0);
  const physics::WheelHit hit = Contact();
  fx->EmitTyreSmoke();
  ASSERT_EQ(smoke->particle_count(), 1);
  EXPECT_LT(glm::length(smoke->particles()[0].position - hit.point), 0.5f);
  fx->smoke_per_step = 3;
  // Sent by name, the request must reach exactly one receiver; with three puffs per step the count
  // goes from 1 to 1 + 3 = 4.
  EXPECT_EQ(ctx.engine().SendMessage(fx->game_object(), "EmitTyreSmoke"), 1);
  EXPECT_EQ(smoke->particle_count(), 4);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(effects[i]->smoke->particle_count(), 0) << i;
  // Airborne, there is no contact point and no puff.
  car.body->set_position(Vec3(0, 30, 0));
  ctx.Simulate(1);
  // Counted after the step, so that particles expiring during it cannot be mistaken for an effect
  // of the call below.
  int before = smoke->particle_count();
  fx->EmitTyreSmoke();
  EXPECT_EQ(smoke->particle_count(), before);
}

TEST_F(WheelEffectsTest, MarksFollowTheContactPatchAndFinishedTrailsStayOnTheRoad) {
  EXPECT_FALSE(fx->laying_marks());
  EXPECT_EQ(TrailObjects(), 0u);  // made on first use
  Skid(100);
  TrailRenderer* trail = fx->current_trail();
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(fx->laying_marks());
  EXPECT_EQ(trail->transform()->parent(), fx->transform());
  const physics::WheelHit hit = Contact();
  EXPECT_LT(glm::length(trail->transform()->position() - hit.point), 0.05f);
  ASSERT_GT(trail->point_count(), 3);
  // Heights from -0.01 to 0.05 pass: the marks lie on the floor at 0 or just above it.
  for (const render::TrailPoint& p : trail->points()) EXPECT_NEAR(p.position.y, 0.02f, 0.03f);
  // The marks run along the wheel's track.
  EXPECT_NEAR(trail->points().front().position.x, hit.point.x, 0.05f);
  // The truck drives toward +z and new points go to the back of the list, so the last point lies
  // further along than the first.
  EXPECT_GT(trail->points().back().position.z, trail->points().front().position.z + 1);

  fx->EndSkidTrail();
  EXPECT_FALSE(fx->laying_marks());
  EXPECT_FALSE(trail->emitting);
  EXPECT_EQ(trail->transform()->parent(), nullptr);
  const Vec3 last = trail->points().back().position;
  const int count = trail->point_count();
  // The truck drives on without asking for marks; the finished trail must neither grow nor be
  // dragged along, though the wheel moves over 3 units past its end.
  for (int i = 0; i < 30; ++i) {
    car.Drive(1500, 0);
    ctx.Simulate(1);
  }
  EXPECT_EQ(trail->point_count(), count);
  EXPECT_EQ(trail->points().back().position, last);
  EXPECT_GT(car.wheels[0]->transform()->position().z, last.z + 3);
  // The next skid lays a new trail.
  Skid(10);
  EXPECT_NE(fx->current_trail(), trail);
  EXPECT_EQ(fx->trail_count(), 2);
}

TEST_F(WheelEffectsTest, LiveTrailsPerWheelStayBounded) {
  ASSERT_EQ(fx->max_trails, 4);
  std::vector<TrailRenderer*> seen;
  for (int skid = 0; skid < 10; ++skid) {
    Skid(8);
    TrailRenderer* t = fx->current_trail();
    ASSERT_NE(t, nullptr);
    // Gathers distinct trails: ten skids with a limit of four must end with exactly four, the
    // later skids reusing earlier ones.
    if (std::find(seen.begin(), seen.end(), t) == seen.end()) seen.push_back(t);
    // A reused trail starts clean: only this skid's marks.
    EXPECT_LE(t->point_count(), 9);
    fx->EndSkidTrail();
    EXPECT_LE(fx->trail_count(), 4);
    EXPECT_LE(TrailObjects(), 4u);
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(fx->trail_count(), 4);
}

TEST_F(WheelEffectsTest, TrailsDestroyedElsewhereAreForgottenAndTheTruckTakesItsOwnAlong) {
  Skid(8);
  TrailRenderer* first = fx->current_trail();
  fx->EndSkidTrail();
  Skid(8);
  fx->EndSkidTrail();
  ASSERT_EQ(fx->trail_count(), 2);
  // A scene switch under a persistent truck, say: the finished trail goes away.
  ctx.engine().Destroy(first->game_object());
  ctx.Simulate(1);
  EXPECT_EQ(fx->trail_count(), 1);
  // One trail is left, so six more skids would make seven; the count must stop at four, and reuse
  // must not pick the destroyed one.
  for (int i = 0; i < 6; ++i) {
    Skid(5);
    fx->EndSkidTrail();
  }
  EXPECT_EQ(fx->trail_count(), 4);
  Skid(5);  // one trail still on the wheel
  // At this point one trail hangs under the wheel and the others are loose in the scene;
  // destroying the truck must remove both kinds.
  ctx.engine().Destroy(car.object);
  ctx.Simulate(1);
  EXPECT_EQ(TrailObjects(), 0u);
  EXPECT_TRUE(ctx.engine().FindObjectsOfType<SkidMark>(true).empty());
}

TEST_F(WheelEffectsTest, ATemplateTrailOnAChildSetsTheLookOfEveryTrail) {
  GameObject* wheel = car.wheels[1]->game_object();
  // The fixture's own effects on this wheel go first, so that the new component starts with the
  // template child already in place.
  effects[1]->set_enabled(false);
  ctx.engine().Destroy(effects[1]);
  ctx.Simulate(1);
  GameObject* marks = ctx.engine().CreateObject("marks", wheel);
  auto* model = marks->AddComponent<TrailRenderer>();
  model->width = 0.6f;  // emitting by default: must wait for a skid
  auto* own = wheel->AddComponent<WheelEffects>();
  ctx.Simulate(5);
  EXPECT_EQ(model->point_count(), 0);
  for (int skid = 0; skid < 3; ++skid) {
    // Skid drives wheel 0's effects only, so the same loop is written out here for wheel 1.
    for (int i = 0; i < 5; ++i) {
      car.Drive(1500, 0);
      own->EmitTyreSmoke();
      ctx.Simulate(1);
    }
    ASSERT_NE(own->current_trail(), nullptr);
    EXPECT_FLOAT_EQ(own->current_trail()->width, 0.6f);
    // The first skid uses the template itself; later ones get other trails that must carry its
    // width of 0.6.
    if (skid == 0) {
      EXPECT_EQ(own->current_trail(), model);
    }
    own->EndSkidTrail();
  }
  EXPECT_EQ(own->trail_count(), 3);
}

}  // namespace
}  // namespace engine::vehicle::testing
