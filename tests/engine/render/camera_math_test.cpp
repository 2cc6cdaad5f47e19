/*
 * Checks the camera matrices by projecting known world points to pixels and comparing them with
 * positions worked out by hand. The free functions are tested first, on an 800 x 600 screen, and
 * then the Camera component with its viewport and the choice of main camera. Together the expected
 * values fix the conventions: the camera looks along +Z, screen y runs down, and visible depth
 * lies between 0 and 1.
 */
#include "engine/render/camera_math.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/components.h"

namespace engine::render {
namespace {

constexpr float kW = 800, kH = 600;

// The view matrix is applied first and the projection second, hence the order of the product.
Vec3 Project(const Projection& p, const Vec3& cam_pos, const Quat& cam_rot, const Vec3& world) {
  return WorldToScreen(ProjectionMatrix(p) * ViewMatrix(cam_pos, cam_rot), world, kW, kH);
}

Projection Perspective() {
  Projection p;
  p.aspect = kW / kH;
  return p;
}

TEST(CameraMath, PointAheadOnPlusZProjectsToTheCentre) {
  // Quat(1, 0, 0, 0) has w first and is the identity, so the camera is not turned.
  Vec3 s = Project(Perspective(), Vec3(0), Quat(1, 0, 0, 0), Vec3(0, 0, 10));
  EXPECT_NEAR(s.x, kW / 2, 1e-3);
  EXPECT_NEAR(s.y, kH / 2, 1e-3);
  EXPECT_GT(s.z, 0);
  EXPECT_LT(s.z, 1);
}

TEST(CameraMath, RightIsRightAndUpIsUp) {
  Vec3 right = Project(Perspective(), Vec3(0), Quat(1, 0, 0, 0), Vec3(2, 0, 10));
  Vec3 up = Project(Perspective(), Vec3(0), Quat(1, 0, 0, 0), Vec3(0, 2, 10));
  EXPECT_GT(right.x, kW / 2);
  EXPECT_NEAR(right.y, kH / 2, 1e-3);
  EXPECT_LT(up.y, kH / 2);  // screen y runs down
  EXPECT_NEAR(up.x, kW / 2, 1e-3);
}

TEST(CameraMath, PointBehindTheCameraIsOutsideTheDepthRange) {
  Vec3 s = Project(Perspective(), Vec3(0), Quat(1, 0, 0, 0), Vec3(0, 0, -10));
  // Written as a negated range, so a depth that is not a number counts as outside too.
  EXPECT_FALSE(s.z >= 0 && s.z <= 1);
}

TEST(CameraMath, FieldOfViewSpansTheScreenHeight) {
  // At 90 degrees vertical, a point 10 m ahead and 10 m up sits on the top edge.
  Projection p = Perspective();
  p.fov_degrees = 90;
  // Half of 90 degrees has tangent 1, so at distance 10 the visible half-height is 10.
  Vec3 s = Project(p, Vec3(0), Quat(1, 0, 0, 0), Vec3(0, 10, 10));
  EXPECT_NEAR(s.y, 0, 1e-2);
}

TEST(CameraMath, OrthographicSizeIsHalfTheScreenHeight) {
  Projection p;
  p.orthographic = true;
  p.ortho_size = 5;
  p.aspect = kW / kH;
  Vec3 top = Project(p, Vec3(0), Quat(1, 0, 0, 0), Vec3(0, 5, 20));
  Vec3 half = Project(p, Vec3(0), Quat(1, 0, 0, 0), Vec3(0, -2.5f, 50));
  // The half-width is 5 x 800 / 600, about 6.67, which lands on the right edge. The point at -2.5
  // is half of the way down from the centre: 300 + 150 = 450, or 0.75 of the height.
  Vec3 side = Project(p, Vec3(0), Quat(1, 0, 0, 0), Vec3(5 * kW / kH, 0, 20));
  EXPECT_NEAR(top.y, 0, 1e-3);
  EXPECT_NEAR(half.y, kH * 0.75f, 1e-3);  // depth does not shrink an orthographic view
  EXPECT_NEAR(side.x, kW, 1e-2);
}

TEST(CameraMath, TurnedCameraLooksAlongItsOwnForward) {
  // Yaw 90 turns forward (+Z) toward +X; then +Z of the world is on the screen's left.
  Quat yaw = math::EulerDegrees(Vec3(0, 90, 0));
  Vec3 pos(5, 1, 5);
  Vec3 ahead = Project(Perspective(), pos, yaw, pos + Vec3(10, 0, 0));
  Vec3 world_z = Project(Perspective(), pos, yaw, pos + Vec3(10, 0, 3));
  EXPECT_NEAR(ahead.x, kW / 2, 1e-2);
  EXPECT_NEAR(ahead.y, kH / 2, 1e-2);
  EXPECT_LT(world_z.x, kW / 2);
}

TEST(CameraMath, LightViewProjectionKeepsTheFocusInside) {
  Vec3 dir = glm::normalize(Vec3(0.3f, -1, 0.2f));
  Vec3 focus(40, 0, -20);
  Mat4 m = LightViewProjection(dir, focus, 50, 100);
  for (Vec3 p : {focus, focus + Vec3(20, 0, 0), focus + Vec3(0, 10, -20)}) {
    Vec4 c = m * Vec4(p, 1);
    // After the division by w each visible axis lies within -1 to 1.
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(c[k] / c.w), 1.0f) << k;
  }
  // Nearer the light means a smaller depth.
  Vec4 lo = m * Vec4(focus, 1), hi = m * Vec4(focus - dir * 10.0f, 1);
  EXPECT_LT(hi.z / hi.w, lo.z / lo.w);
}

class CameraComponent : public ::testing::Test {
 protected:
  // The Camera type is registered before a test adds one to an object.
  void SetUp() override { Registry::Global().Add<Camera>(); }
  Engine engine;
};

TEST_F(CameraComponent, ViewportRectMapsToPixelsAndScreenPoints) {
  engine.screen().width = 1000;
  engine.screen().height = 500;
  GameObject* o = engine.CreateObject("cam");
  auto* cam = o->AddComponent<Camera>();
  cam->viewport = Vec4(0.5f, 0, 0.5f, 0.5f);  // bottom-right quarter
  int r[4];
  cam->PixelRect(1000, 500, r);
  EXPECT_EQ(r[0], 500);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 500);
  EXPECT_EQ(r[3], 250);
  Vec3 s = cam->WorldToScreenPoint(Vec3(0, 0, 10));
  // The rect spans x 500 to 1000, with its centre at 750. Its y counts from the bottom, so the
  // centre is 125 up, which is 500 - 125 = 375 from the top.
  EXPECT_NEAR(s.x, 750, 1e-2);
  EXPECT_NEAR(s.y, 375, 1e-2);  // the lower half, in top-down pixels
}

// Each step rules out the current winner in a different way, first by disabling the component and
// then by deactivating its object, until no camera is left and the result is null.
TEST_F(CameraComponent, MainCameraIsTheEnabledOneOfLowestDepth) {
  auto* a = engine.CreateObject("a")->AddComponent<Camera>();
  auto* b = engine.CreateObject("b")->AddComponent<Camera>();
  a->depth = 1;
  b->depth = -1;
  EXPECT_EQ(MainCamera(engine), b);
  ASSERT_TRUE(engine.Call(*b, "SetEnabled", Value(false)));
  EXPECT_EQ(MainCamera(engine), a);
  a->game_object()->SetActive(false);
  EXPECT_EQ(MainCamera(engine), nullptr);
  Engine other;
  EXPECT_EQ(MainCamera(other), nullptr);  // cameras of another engine do not count
}

}  // namespace
}  // namespace engine::render
