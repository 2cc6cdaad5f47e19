#include "engine/vehicle/follow_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/layers.h"
#include "engine/physics/testing/physics_test_context.h"
#include "engine/vehicle/register_components.h"

namespace engine::vehicle::testing {
namespace {

using physics::testing::PhysicsTestContext;

constexpr float kFrame = 1.0f / 60;

// A target moved by hand each frame (as a truck would be by its physics) and a rig on
// default settings: 9 m behind, 3.5 m up.
class FollowCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    target = ctx.engine().CreateObject("truck");
    rig = ctx.engine().CreateObject("camera rig");
    cam = rig->AddComponent<FollowCamera>();
  }
  Engine& engine() { return ctx.engine(); }
  Transform& tt() { return target->transform(); }
  Vec3 rig_pos() const { return rig->transform().position(); }
  // Drives the target at `speed` m/s, turning `yaw_rate` degrees per second, for `seconds`.
  void Drive(float speed, float yaw_rate, float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      tt().Rotate(Vec3(0, yaw_rate * kFrame, 0));
      tt().Translate(tt().forward() * speed * kFrame);
      engine().Frame(kFrame);
    }
  }
  // How well the rig looks at the target's look point (1 = straight at it).
  float Aim() const {
    Vec3 to = target->transform().position() + Vec3(0, cam->look_at_height, 0) - rig_pos();
    return glm::dot(glm::normalize(to), rig->transform().forward());
  }

  PhysicsTestContext ctx;
  GameObject* target = nullptr;
  GameObject* rig = nullptr;
  FollowCamera* cam = nullptr;
};

TEST_F(FollowCameraTest, SitsBehindAndAboveATargetDrivingStraight) {
  cam->SetTargetObj(&tt());
  Drive(20, 0, 3);
  Vec3 t = tt().position(), p = rig_pos();
  EXPECT_NEAR(p.x, t.x, 0.01f);
  EXPECT_NEAR(t.z - p.z, cam->distance, 0.05f);
  EXPECT_NEAR(p.y - t.y, cam->height, 0.05f);
  EXPECT_GT(Aim(), 0.98f);
  EXPECT_FALSE(cam->obstructed());
}

TEST_F(FollowCameraTest, SwingsRoundBehindATurningTarget) {
  cam->SetTargetObj(&tt());
  Drive(15, 0, 1);
  Drive(15, 45, 1);  // half way round a right-hand quarter turn
  // Mid-turn the rig lags: it is no longer straight behind the old heading, nor yet behind
  // the new one.
  Vec3 off = rig_pos() - tt().position();
  float rig_yaw = std::atan2(-off.x, -off.z) * math::kRadToDeg;
  EXPECT_GT(rig_yaw, 5.0f);
  EXPECT_LT(rig_yaw, 40.0f);
  Drive(15, 45, 1);
  Drive(15, 0, 3);  // now heading +X
  ASSERT_GT(tt().forward().x, 0.999f);
  Vec3 t = tt().position(), p = rig_pos();
  EXPECT_NEAR(t.x - p.x, cam->distance, 0.1f);
  EXPECT_NEAR(p.z, t.z, 0.1f);
  EXPECT_NEAR(p.y - t.y, cam->height, 0.05f);
  EXPECT_GT(Aim(), 0.98f);
}

TEST_F(FollowCameraTest, StaysInFrontOfAWallBetweenItAndTheTarget) {
  // The target carries its own body, which the look point sits inside.
  target->AddComponent<physics::Rigidbody>()->set_is_kinematic(true);
  target->AddComponent<physics::BoxCollider>()->set_size(Vec3(2.4f, 3.5f, 7));
  cam->SetTargetObj(&tt());
  Drive(0, 0, 0.5f);
  ASSERT_NEAR(rig_pos().z, -cam->distance, 0.01f);
  GameObject* wall = ctx.CreateStaticBox(Vec3(0, 2, -5), Vec3(20, 8, 0.5f));
  Drive(0, 0, 0.1f);
  EXPECT_TRUE(cam->obstructed());
  EXPECT_GT(rig_pos().z, -5 + 0.25f + cam->collision_radius - 0.1f);  // in front of the wall
  EXPECT_LT(rig_pos().z, -4.0f);
  EXPECT_GT(Aim(), 0.98f);
  // Driving away from the wall releases the rig; it eases back to full distance.
  engine().Destroy(wall);
  Drive(0, 0, 0.05f);
  EXPECT_LT(rig_pos().z, -4.0f);
  EXPECT_GT(rig_pos().z, -cam->distance + 0.5f);  // eases out, no jump
  Drive(0, 0, 3);
  EXPECT_NEAR(rig_pos().z, -cam->distance, 0.05f);
  EXPECT_FALSE(cam->obstructed());
}

TEST_F(FollowCameraTest, MovingBodiesAndOtherLayersDoNotPullItIn) {
  const int scenery = layers::Define("Scenery");
  cam->SetTargetObj(&tt());
  Drive(0, 0, 0.2f);
  GameObject* crate = ctx.CreateBox(Vec3(0, 2.5f, -5), Vec3(3, 3, 1), 50);
  crate->GetComponent<physics::Rigidbody>()->set_is_kinematic(true);
  GameObject* far_wall = ctx.CreateStaticBox(Vec3(0, 2, -7), Vec3(20, 8, 0.5f));
  far_wall->set_layer(scenery);
  Drive(0, 0, 0.2f);
  EXPECT_FALSE(cam->obstructed());
  EXPECT_NEAR(rig_pos().z, -cam->distance, 0.01f);
  // The same wall counts once its layer is listed.
  cam->obstacle_layers = {"Default", "Scenery"};
  cam->RefreshObstacleMask();
  Drive(0, 0, 0.1f);
  EXPECT_TRUE(cam->obstructed());
  EXPECT_GT(rig_pos().z, -7.0f);
}

TEST_F(FollowCameraTest, TakesItsTargetFromTheNamedMessage) {
  tt().set_position(Vec3(40, 0, 10));
  Drive(0, 0, 0.2f);
  EXPECT_EQ(rig_pos(), Vec3(0));  // nothing to follow yet
  EXPECT_EQ(engine().SendMessage(rig, "SetTargetObj", Value(target)), 1);
  EXPECT_EQ(cam->target, &tt());
  Drive(10, 0, 1);
  EXPECT_NEAR(tt().position().z - rig_pos().z, cam->distance, 0.05f);
  EXPECT_NEAR(rig_pos().x, 40, 0.01f);
  // An empty argument stops following.
  EXPECT_EQ(engine().SendMessage(rig, "SetTargetObj", Value()), 1);
  EXPECT_EQ(cam->target, nullptr);
}

TEST_F(FollowCameraTest, FreezesWhileTheGameIsPaused) {
  cam->SetTargetObj(&tt());
  Drive(10, 0, 1);
  Vec3 before = rig_pos();
  engine().time().set_time_scale(0);
  Drive(10, 30, 1);  // the target is moved by hand even so
  EXPECT_EQ(rig_pos(), before);
  engine().time().set_time_scale(1);
  Drive(10, 0, 0.1f);
  EXPECT_GT(glm::length(rig_pos() - before), 1.0f);
}

}  // namespace
}  // namespace engine::vehicle::testing
