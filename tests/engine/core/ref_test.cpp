/*
 * Checks that a Ref reads null from the moment its target is destroyed, and that it does not come
 * back to life when the slot is used again. The fixture registers the components, empties the
 * shared journal and installs an assert handler that throws, so a failed engine assertion can be
 * caught as AssertTrap. Tests take references, destroy targets through the engine and read the
 * references before or after a Step, because a reference goes null at once while the freeing waits
 * for the frame.
 */
#include "engine/core/ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/assert.h"
#include "engine/core/routine.h"
#include "recorder.h"

namespace engine::testing {
namespace {

// Destroys its victim from Update, i.e. in the middle of a frame.
class Destroyer : public Component {
  ENGINE_COMPONENT(Destroyer)
 public:
  Ref<GameObject> victim;
  // Update runs again in later frames, when the victim is already gone; get() then gives null and
  // Destroy is handed that null.
  void Update() override { engine().Destroy(victim.get()); }
};
void Destroyer::Reflect(TypeBuilder<Destroyer>&) {}

struct AssertTrap : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Leaving by exception lets the test go on after a failed assertion and lets EXPECT_THROW see it.
void ThrowingHandler(const AssertFailure& f) { throw AssertTrap(f.message); }

class Refs : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestComponents();
    Registry::Global().Add<Destroyer>();
    Recorder::Journal().clear();
    previous_ = SetAssertHandler(&ThrowingHandler);
  }
  void TearDown() override { SetAssertHandler(previous_); }
  void Step() { engine.Frame(1.0 / 60.0); }

  AssertHandler previous_ = nullptr;
  Engine engine;
};

TEST_F(Refs, UnsetAndUnattachedReferencesReadNull) {
  Ref<GameObject> none;
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_FALSE(none);
  Ref<GameObject> from_null = static_cast<GameObject*>(nullptr);
  EXPECT_EQ(none, from_null);
  // Created straight from the registry, this component was not added to any game object, so a Ref
  // to it reads null although the component exists.
  std::unique_ptr<Component> loose = Registry::Global().Find(typeid(Quiet))->Create();
  Ref<Component> to_loose = loose.get();
  EXPECT_EQ(to_loose.get(), nullptr);
}

TEST_F(Refs, ReadTheirTargetWhileItLives) {
  GameObject* a = engine.CreateObject("a");
  auto* q = a->AddComponent<Quiet>();
  Ref<GameObject> ra = a;
  Ref<Quiet> rq = q;
  Ref<Component> rc = rq;  // to a base
  EXPECT_EQ(ra.get(), a);
  EXPECT_EQ(rq->value, 0);
  EXPECT_EQ(&*rq, q);
  EXPECT_EQ(rc.get(), q);
  EXPECT_TRUE(ra == a);
  Step();
  EXPECT_EQ(ra.get(), a);
  ra.reset();
  EXPECT_EQ(ra.get(), nullptr);
}

// How the target goes: which of root / child / the child's component is destroyed.
struct DestroyCase {
  const char* name;
  // The first three flags choose the Destroy calls, the next three say which references must then
  // read null. Destruction spreads downwards only: the "child" case takes the child and its
  // component but leaves root.
  bool destroy_root, destroy_child, destroy_component;
  bool root_dies, child_dies, component_dies;
};

class RefsDestroyed : public Refs, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(RefsDestroyed, ReadNullFromTheDestroyCallAndAfterTheFrame) {
  const DestroyCase& k = GetParam();
  GameObject* root = engine.CreateObject("root");
  GameObject* child = engine.CreateObject("child", root);
  auto* q = child->AddComponent<Quiet>();
  GameObject* bystander = engine.CreateObject("bystander");
  Ref<GameObject> r_root = root, r_child = child, r_other = bystander;
  Ref<Quiet> r_q = q;

  // In the "all_twice" case root's destruction already covers the child and the component, so the
  // two later calls also test destroying something twice in one frame.
  if (k.destroy_root) engine.Destroy(root);
  if (k.destroy_child) engine.Destroy(child);
  if (k.destroy_component) engine.Destroy(q);
  for (int frame = 0; frame < 2; ++frame) {  // same frame, then once freed
    SCOPED_TRACE(frame);
    EXPECT_EQ(r_root.get() == nullptr, k.root_dies);
    EXPECT_EQ(r_child.get() == nullptr, k.child_dies);
    EXPECT_EQ(r_q.get() == nullptr, k.component_dies);
    EXPECT_EQ(r_other.get(), bystander);
    // A reference taken now of a destroyed target reads null too.
    if (k.child_dies && frame == 0) {  // the child is freed after the first frame
      EXPECT_EQ(Ref<GameObject>(child).get(), nullptr);
    }
    Step();
  }
  // root and child are raw pointers, so they are used again only in the cases that leave them
  // alive.
  if (!k.root_dies) {
    EXPECT_EQ(engine.FindPath("root"), root);
  }
  if (!k.child_dies) {
    EXPECT_EQ(child->GetComponent<Quiet>() == nullptr, k.component_dies);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefsDestroyed,
    ::testing::Values(DestroyCase{"root", true, false, false, true, true, true},
                      DestroyCase{"child", false, true, false, false, true, true},
                      DestroyCase{"component", false, false, true, false, false, true},
                      DestroyCase{"all_twice", true, true, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refs, AReusedSlotDoesNotReviveAnOldReference) {
  Ref<GameObject> old = engine.CreateObject("old");
  // The index has to be read now, since old gives null once its target is destroyed.
  const uint32_t index = old->identity().index;
  engine.Destroy(old.get());
  Step();
  GameObject* fresh = engine.CreateObject("fresh");
  EXPECT_EQ(fresh->identity().index, index);  // the freed slot is reused...
  EXPECT_EQ(old.get(), nullptr);              // ...with a later generation
  EXPECT_EQ(Ref<GameObject>(fresh).get(), fresh);
}

TEST_F(Refs, AChildMovedOutOfADestroyedParentStillGoes) {
  GameObject* parent = engine.CreateObject("parent");
  GameObject* child = engine.CreateObject("child", parent);
  child->AddComponent<Recorder>();
  Ref<GameObject> r = child;
  engine.Destroy(parent);
  // The child leaves its parent after the Destroy call but before the frame that frees it. It is
  // already condemned, so it must not escape as a new root, and its OnDestroy must run exactly
  // once.
  child->transform().SetParent(nullptr);
  EXPECT_EQ(r.get(), nullptr);
  Step();
  EXPECT_EQ(engine.FindPath("child"), nullptr);
  EXPECT_EQ(Recorder::CountOf("child:OnDestroy"), 1);
}

TEST_F(Refs, OutliveTheirEngine) {
  Ref<GameObject> r;
  {
    // r is declared outside this scope so that it survives the engine that owned its target.
    Engine other;
    r = other.CreateObject("short-lived");
    EXPECT_NE(r.get(), nullptr);
  }
  EXPECT_EQ(r.get(), nullptr);
  GameObject* next = engine.CreateObject("next");  // may reuse the dead engine's slots
  EXPECT_EQ(r.get(), nullptr);
  EXPECT_EQ(Ref<GameObject>(next).get(), next);
}

TEST_F(Refs, DereferencingNullIsAnEngineAssertion) {
  Ref<Quiet> r;
  EXPECT_THROW(r->value = 1, AssertTrap);
  GameObject* a = engine.CreateObject("a");
  r = a->AddComponent<Quiet>();
  // No frame runs after this call, so the object is not yet freed; the dereference has to fail on
  // the state of the reference alone.
  engine.Destroy(a);
  EXPECT_THROW((*r).value = 1, AssertTrap);
}

// Delayed calls and routines of a component destroyed earlier in the frame do not run.
TEST_F(Refs, DelayedCallsAndRoutinesOfADestroyedTargetDoNotRun) {
  for (bool same_frame : {true, false}) {
    SCOPED_TRACE(same_frame);
    // Both rounds name their object "target", so entries left from the first would spoil the exact
    // counts of the second.
    Recorder::Journal().clear();
    GameObject* target = engine.CreateObject("target");
    auto* r = target->AddComponent<Recorder>();
    int resumed = 0;
    // The coroutine keeps only a reference to the counter, which must stay valid while the routine
    // can resume. The loop has no end, so a count still at 0 after several frames means the
    // routine was dropped.
    auto routine = [](int& count) -> Routine {
      for (;;) {
        co_await WaitFrames(1);
        ++count;
      }
    };
    r->StartRoutine(routine(resumed));
    // With no delay the call is due in the very next frame, the same one in which the killer's
    // Update destroys the target.
    r->Invoke("Ping", 0.0f);
    GameObject* killer = engine.CreateObject("killer");
    if (same_frame) {
      killer->AddComponent<Destroyer>()->victim = target;  // in Update, before the calls
    } else {
      engine.Destroy(target);
      Step();
    }
    Step();
    Step();
    EXPECT_EQ(Recorder::CountOf("target:Ping"), 0);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(Recorder::CountOf("target:OnDestroy"), 1);
    engine.Destroy(killer);
    Step();
  }
}

}  // namespace
}  // namespace engine::testing
