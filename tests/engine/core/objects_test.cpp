/*
 * Exercises the object tree of a live engine: lookup by name, path and type, cloning, reparenting
 * and component removal. A test builds a few objects through the fixture's own Engine, changes
 * them and asks the engine again, with the pointers kept from creation as the expected answers.
 * The fixture registers the shared test components before each test body, so Recorder and Quiet
 * can be attached by type.
 */
#include <gtest/gtest.h>

#include "recorder.h"

namespace engine::testing {
namespace {

class Objects : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestComponents(); }
  Engine engine;
};

TEST_F(Objects, FindByNameSeesOnlyActiveObjectsButPathsSeeInactiveOnes) {
  GameObject* root = engine.CreateObject("root");
  GameObject* panel = engine.CreateObject("panel", root);
  GameObject* label = engine.CreateObject("label", panel);
  // Only panel is switched off, yet its child label drops out of Find too, because activity is
  // inherited down the tree.
  panel->SetActive(false);
  EXPECT_EQ(engine.Find("label"), nullptr);
  EXPECT_EQ(engine.FindPath("root/panel/label"), label);
  EXPECT_EQ(root->transform().Find("panel/label"), &label->transform());
  EXPECT_EQ(engine.FindPath("root/missing"), nullptr);
  panel->SetActive(true);
  EXPECT_EQ(engine.Find("label"), label);
  EXPECT_EQ(label->Path(), "root/panel/label");
}

TEST_F(Objects, FindByTypeHonoursActivity) {
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Quiet>();
  a->SetActive(false);
  // The default search skips inactive objects; passing true includes them.
  EXPECT_EQ(engine.FindObjectOfType<Quiet>(), nullptr);
  EXPECT_NE(engine.FindObjectOfType<Quiet>(true), nullptr);
}

TEST_F(Objects, InstantiateCopiesSettingsAndRemapsInnerReferences) {
  GameObject* outside = engine.CreateObject("outside");
  GameObject* truck = engine.CreateObject("truck");
  GameObject* wheel = engine.CreateObject("wheel", truck);
  truck->transform().set_position({5, 0, 0});
  auto* r = truck->AddComponent<Recorder>();
  r->speed = 42;
  r->link = wheel;
  // One target lies inside the cloned subtree and one outside it, so both rules for copied
  // references show in a single list.
  r->links = {wheel, outside};

  GameObject* copy = engine.Instantiate(truck);
  ASSERT_NE(copy, truck);
  auto* rc = copy->GetComponent<Recorder>();
  ASSERT_NE(rc, nullptr);
  EXPECT_FLOAT_EQ(rc->speed, 42);
  GameObject* copy_wheel = copy->transform().Find("wheel")->game_object();
  EXPECT_EQ(rc->link, copy_wheel);          // inside the copy: remapped
  EXPECT_EQ(rc->links[0], copy_wheel);
  EXPECT_EQ(rc->links[1], outside);         // outside: shared
  EXPECT_EQ(copy->transform().position(), Vec3(5, 0, 0));
  EXPECT_TRUE(copy->active_in_hierarchy());
}

TEST_F(Objects, ReparentingMovesBetweenRootsAndFollowsActivity) {
  GameObject* a = engine.CreateObject("a");
  GameObject* b = engine.CreateObject("b");
  b->AddComponent<Recorder>();
  a->SetActive(false);
  // b's own active flag is left alone: it goes inactive through its new parent and comes back once
  // it is a root again.
  b->transform().SetParent(&a->transform());
  EXPECT_FALSE(b->active_in_hierarchy());
  EXPECT_EQ(engine.FindPath("a/b"), b);
  EXPECT_EQ(engine.FindPath("b"), nullptr);
  b->transform().SetParent(nullptr);
  EXPECT_TRUE(b->active_in_hierarchy());
  EXPECT_EQ(engine.FindPath("b"), b);
}

TEST_F(Objects, DestroyingAComponentRemovesOnlyIt) {
  GameObject* a = engine.CreateObject("a");
  auto* q = a->AddComponent<Quiet>();
  a->AddComponent<Recorder>();
  engine.Destroy(q);
  engine.Frame(1.0 / 60.0);
  EXPECT_EQ(a->GetComponent<Quiet>(), nullptr);
  EXPECT_NE(a->GetComponent<Recorder>(), nullptr);
}

}  // namespace
}  // namespace engine::testing
