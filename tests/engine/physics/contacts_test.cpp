/*
 * Puts a box on a floor, attaches a recording probe to each, and checks when and how the physics
 * world reports touches to components. The probes only log what the callbacks hand them, and the
 * tests step the world and then compare the logs with the step counter. Since settling also fills
 * the logs, a test that counts reports clears them first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/physics/testing/physics_test_context.h"

namespace engine::physics {
namespace {

using testing::PhysicsTestContext;

// Records every contact and trigger report with the physics step it arrived in.
class ContactProbe : public Component, public TriggerHandler {
  ENGINE_COMPONENT(ContactProbe)
 public:
  struct Report {
    int64_t step;
    std::string other;
    Vec3 normal;
    size_t points;
  };
  std::vector<Report> stays;
  std::vector<std::string> trigger_log;
  void OnCollisionStay(const Collision& c) override {
    PhysicsWorld* w = PhysicsWorld::Of(engine());
    // The step is read inside the callback, so the log shows when the report was delivered. A
    // report without contact points gets a zero normal instead of reading past the end.
    stays.push_back({w->step_count(), c.game_object->name(),
                     c.contacts.empty() ? Vec3(0) : c.contacts[0].normal, c.contacts.size()});
  }
  void OnTriggerEnter(Collider& o) override { trigger_log.push_back("enter " + o.game_object()->name()); }
  void OnTriggerExit(Collider& o) override { trigger_log.push_back("exit " + o.game_object()->name()); }
};
void ContactProbe::Reflect(TypeBuilder<ContactProbe>&) {}

struct ContactScene : ::testing::Test {
  void SetUp() override {
    Registry::Global().Add<ContactProbe>();
    floor = ctx.CreateFloor(0);
    floor_probe = floor->AddComponent<ContactProbe>();
    // The box is 1 m high, so its underside starts at 0.6 - 0.5 = 0.1 m and it has to drop before
    // it touches.
    box = ctx.CreateBox(Vec3(0, 0.6f, 0), Vec3(1), 10, "Box");
    box_probe = box->AddComponent<ContactProbe>();
  }
  PhysicsTestContext ctx;
  GameObject* floor;
  GameObject* box;
  ContactProbe* floor_probe;
  ContactProbe* box_probe;
};

TEST_F(ContactScene, ContactsAreReportedEveryStepToBothSidesAfterTheStep) {
  ctx.Simulate(20);  // settle
  box_probe->stays.clear();
  floor_probe->stays.clear();
  // The number the next step will carry: with 20 steps counted so far, the 30 reports must read 21
  // to 50.
  int64_t first = ctx.world().step_count() + 1;
  ctx.Simulate(30);
  // Exactly one report per step, however many points the pair touches at.
  ASSERT_EQ(box_probe->stays.size(), 30u);
  ASSERT_EQ(floor_probe->stays.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    // Delivered once the step had been counted, i.e. after Bullet ran.
    EXPECT_EQ(box_probe->stays[i].step, first + i);
    EXPECT_EQ(box_probe->stays[i].other, "Floor");
    EXPECT_EQ(floor_probe->stays[i].other, "Box");
    EXPECT_GE(box_probe->stays[i].points, 1u);
    // Normals point from the other side towards the receiver.
    EXPECT_NEAR(box_probe->stays[i].normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(floor_probe->stays[i].normal.y, -1.0f, 1e-3f);
  }
  // Lifted clear, the reports stop.
  box->GetComponent<Rigidbody>()->set_position(Vec3(0, 20, 0));
  // Cleared after the move so that only new steps count. Three steps of fall are far too few to
  // bring the box back down from 20 m.
  box_probe->stays.clear();
  ctx.Simulate(3);
  EXPECT_TRUE(box_probe->stays.empty());
}

TEST_F(ContactScene, ReportsReachTheBodyObjectOfAChildCollider) {
  GameObject* child = ctx.engine().CreateObject("Foot", box);
  child->transform().set_local_position(Vec3(2, 0, 0));
  child->AddComponent<BoxCollider>();
  ctx.Simulate(40);
  ASSERT_FALSE(box_probe->stays.empty());
  bool floor_saw_foot = false;
  // The floor touches two colliders of one body, so its log may mix names; a single "Foot" proves
  // that the collider's own object is the one named.
  for (auto& r : floor_probe->stays) floor_saw_foot |= r.other == "Foot";
  EXPECT_TRUE(floor_saw_foot);
}

TEST_F(ContactScene, TriggersReportEnterAndExitAndDoNotPush) {
  GameObject* zone = ctx.CreateStaticBox(Vec3(3, 5, 0), Vec3(2), "Zone");
  // The zone spans y = 4 to 6, and the ball starts above it at 9, so it must cross the whole zone
  // on its way to the floor.
  zone->GetComponent<BoxCollider>()->set_is_trigger(true);
  auto* zone_probe = zone->AddComponent<ContactProbe>();
  GameObject* ball = ctx.CreateBox(Vec3(3, 9, 0), Vec3(0.5f), 1, "Ball");
  ctx.Simulate(100);
  EXPECT_LT(ball->transform().position().y, 1.0f);  // fell through the trigger
  // Two entries in all: the steps the ball spends inside must not repeat the enter.
  ASSERT_EQ(zone_probe->trigger_log.size(), 2u);
  EXPECT_EQ(zone_probe->trigger_log[0], "enter Ball");
  EXPECT_EQ(zone_probe->trigger_log[1], "exit Ball");
  EXPECT_TRUE(zone_probe->stays.empty());
  // Queries ignore triggers.
  RaycastHit hit;
  // The ray starts above the zone and runs down to y = -10, so it would meet the zone's top at y =
  // 6 before anything below it.
  ASSERT_TRUE(ctx.world().Raycast(Vec3(3, 20, 0), Vec3(0, -1, 0), 30, kAllLayers, hit));
  EXPECT_NE(hit.game_object, zone);
}

}  // namespace
}  // namespace engine::physics
