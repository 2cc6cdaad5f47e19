#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recorder.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestComponents();
    Recorder::Journal().clear();
  }
  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> j;
    j.swap(Recorder::Journal());
    return j;
  }
  Engine engine;
};

TEST(LifecycleOrder, FirstFrameRunsStartBeforeFixedUpdateThenUpdateThenLateUpdate) {
  RegisterTestComponents();
  Recorder::Journal().clear();
  Engine engine;
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Recorder>();
  // A 0.02 s frame holds exactly one fixed step.
  engine.Frame(0.02);
  EXPECT_THAT(Recorder::Journal(), ElementsAre("a:Awake", "a:OnEnable", "a:Start", "a:FixedUpdate",
                                               "a:Update", "a:LateUpdate"));
}

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstUpdateEvenWithoutFixedSteps) {
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Recorder>();
  Take();
  Frames(1, 0.001);  // too short for a fixed step
  Frames(1, 0.001);
  EXPECT_THAT(Take(), ElementsAre("a:Start", "a:Update", "a:LateUpdate", "a:Update", "a:LateUpdate"));
}

TEST_F(Lifecycle, InactiveObjectWakesOnlyWhenFirstActivated) {
  GameObject* a = engine.CreateDetached("a", nullptr, nullptr);
  a->SetActive(false);
  a->AddComponent<Recorder>();
  engine.Activate(a);
  Frames(3);
  EXPECT_TRUE(Take().empty());
  a->SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("a:Awake", "a:OnEnable"));
  Frames(1, 0.001);
  EXPECT_THAT(Take(), ElementsAre("a:Start", "a:Update", "a:LateUpdate"));
}

TEST_F(Lifecycle, EachActivationTransitionCallsEnableOrDisableOnce) {
  GameObject* parent = engine.CreateObject("p");
  GameObject* child = engine.CreateObject("c", parent);
  child->AddComponent<Recorder>();
  Frames(1, 0.001);
  Take();

  parent->SetActive(false);
  parent->SetActive(false);  // no transition
  EXPECT_FALSE(child->active_in_hierarchy());
  EXPECT_TRUE(child->active_self());
  child->SetActive(false);   // already inactive in the hierarchy: no hook
  child->SetActive(true);    // still under an inactive parent: no hook
  Frames(2, 0.02);           // no Update or FixedUpdate while inactive
  parent->SetActive(true);
  Frames(1, 0.001);
  EXPECT_THAT(Take(), ElementsAre("c:OnDisable", "c:OnEnable", "c:Update", "c:LateUpdate"));
  EXPECT_EQ(Recorder::CountOf("c:Start"), 0);  // Start ran before, never again
}

TEST_F(Lifecycle, DisabledComponentGetsNoUpdateAndReenablesWithoutSecondStart) {
  GameObject* a = engine.CreateObject("a");
  auto* r = a->AddComponent<Recorder>();
  Frames(1, 0.001);
  Take();
  r->set_enabled(false);
  Frames(1, 0.02);
  r->set_enabled(true);
  Frames(1, 0.001);
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable", "a:OnEnable", "a:Update", "a:LateUpdate"));
}

TEST_F(Lifecycle, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  GameObject* a = engine.CreateObject("a");
  auto* r = a->AddComponent<Recorder>();
  r->set_enabled(false);
  Frames(2, 0.001);
  Take();
  r->set_enabled(true);
  Frames(1, 0.001);
  EXPECT_THAT(Take(), ElementsAre("a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"));
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  GameObject* a = engine.CreateObject("a");
  GameObject* child = engine.CreateObject("kid", a);
  a->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  Frames(1, 0.001);
  Take();
  engine.Destroy(a);
  engine.Destroy(a);  // twice is harmless
  EXPECT_EQ(engine.Find("a"), a);  // still there until the frame ends
  EXPECT_EQ(engine.object_count(), 2u);  // not freed yet
  Frames(1, 0.001);
  auto j = Take();
  // The frame still updates it; then the subtree goes, child first.
  EXPECT_THAT(j, ElementsAre("a:Update", "kid:Update", "a:LateUpdate", "kid:LateUpdate",
                             "kid:OnDisable", "kid:OnDestroy", "a:OnDisable", "a:OnDestroy"));
  EXPECT_EQ(engine.Find("a"), nullptr);
  EXPECT_EQ(engine.Find("kid"), nullptr);
  EXPECT_EQ(engine.object_count(), 0u);
}

TEST_F(Lifecycle, TimedDestroyWaitsForGameTimeAndForgetsObjectsGoneBefore) {
  GameObject* smoke = engine.CreateObject("smoke");
  GameObject* early = engine.CreateObject("early");
  engine.Destroy(smoke, 2.0f);
  engine.Destroy(early, 2.0f);
  engine.Destroy(early);  // gone at the end of this frame; its timed destroy is dropped
  Frames(1);
  EXPECT_EQ(engine.Find("early"), nullptr);
  engine.time().set_time_scale(0);
  Frames(600);  // paused: game time stands still
  EXPECT_EQ(engine.Find("smoke"), smoke);
  engine.time().set_time_scale(1);
  Frames(110);
  EXPECT_EQ(engine.Find("smoke"), smoke);
  Frames(15);
  EXPECT_EQ(engine.Find("smoke"), nullptr);
  EXPECT_EQ(engine.object_count(), 0u);
}

// Destroys another object and creates one from inside Update: the running loop must survive.
class Vandal : public Component {
  ENGINE_COMPONENT(Vandal)
 public:
  GameObject* victim = nullptr;
  int spawned = 0;
  void Update() override {
    if (victim) engine().Destroy(victim);
    victim = nullptr;
    if (spawned++ < 3) engine().CreateObject("spawn")->AddComponent<Recorder>();
  }
};
void Vandal::Reflect(TypeBuilder<Vandal>&) {}

TEST_F(Lifecycle, CreatingAndDestroyingDuringUpdateKeepsTheFrameSound) {
  Registry::Global().Add<Vandal>();
  GameObject* v = engine.CreateObject("v");
  GameObject* victim = engine.CreateObject("victim");
  victim->AddComponent<Recorder>();
  v->AddComponent<Vandal>()->victim = victim;
  Frames(1, 0.001);
  // Objects spawned during Update start on the next frame, not in the one that made them.
  EXPECT_EQ(Recorder::CountOf("spawn:Update"), 0);
  Frames(3, 0.001);
  EXPECT_EQ(engine.Find("victim"), nullptr);
  EXPECT_EQ(Recorder::CountOf("spawn:Start"), 3);
  EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 3u);
}

TEST_F(Lifecycle, FocusChangeReachesEveryComponentIncludingInactiveOnes) {
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Recorder>();
  GameObject* b = engine.CreateObject("b");
  b->AddComponent<Recorder>();
  b->SetActive(false);
  Take();
  engine.SetFocus(false);
  EXPECT_THAT(Take(), ElementsAre("a:Unfocus", "b:Unfocus"));
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Records whether a named sibling was already active when OnEnable ran.
class SiblingProbe : public Component {
  ENGINE_COMPONENT(SiblingProbe)
 public:
  std::string sibling;
  bool saw_sibling = false;
  void OnEnable() override { saw_sibling = engine().Find(sibling) != nullptr; }
};
void SiblingProbe::Reflect(TypeBuilder<SiblingProbe>&) {}

// Switches a Recorder on or off from its Update, its own object back on from its OnDisable,
// or another object on from its OnEnable.
class Switcher : public Component {
  ENGINE_COMPONENT(Switcher)
 public:
  Recorder* target = nullptr;
  bool target_on = true;
  bool revive = false;
  GameObject* wake = nullptr;
  void OnEnable() override {
    if (wake) wake->SetActive(true);
  }
  void Update() override {
    if (target) target->set_enabled(target_on);
  }
  void OnDisable() override {
    if (revive) game_object()->SetActive(true);
    revive = false;
  }
};
void Switcher::Reflect(TypeBuilder<Switcher>&) {}

TEST(Activation, AComponentSwitchedDuringAnUpdateRunsOrRestsFromThatFrameOn) {
  // Later in the list than the one switching it: it runs, or rests, in the same frame.
  RegisterTestComponents();
  Registry::Global().Add<Switcher>();
  for (bool on : {true, false}) {
    Engine engine;
    Switcher* s = engine.CreateObject("s")->AddComponent<Switcher>();
    Recorder* r = engine.CreateObject("r")->AddComponent<Recorder>();
    engine.Frame(0.001);
    r->set_enabled(!on);
    s->target = r;
    s->target_on = on;
    Recorder::Journal().clear();
    engine.Frame(0.001);
    EXPECT_EQ(Recorder::CountOf("r:Update"), on ? 1 : 0) << on;
  }
}

TEST_F(Lifecycle, ARestingHookIsPassedOverUntilTheRestEndsWhateverHappensMeanwhile) {
  GameObject* o = engine.CreateObject("r");
  Recorder* r = o->AddComponent<Recorder>();
  Frames(1, 0.02);
  r->SetResting(Component::FrameHook::kUpdate, true);
  auto counts = [&] {
    Take();
    Frames(2, 0.02);
    return std::vector<int>{Recorder::CountOf("r:FixedUpdate"), Recorder::CountOf("r:Update"),
                            Recorder::CountOf("r:LateUpdate")};
  };
  EXPECT_THAT(counts(), ElementsAre(2, 0, 2));
  // Switched off and on, or its object deactivated and activated: still resting.
  r->set_enabled(false);
  r->set_enabled(true);
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_TRUE(r->resting(Component::FrameHook::kUpdate));
  EXPECT_THAT(counts(), ElementsAre(2, 0, 2));
  r->set_resting(true);
  EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
  // Woken while disabled, it runs again only once enabled.
  r->set_resting(false);
  r->set_enabled(false);
  EXPECT_THAT(counts(), ElementsAre(0, 0, 0));
  r->set_enabled(true);
  EXPECT_THAT(counts(), ElementsAre(2, 2, 2));
}

TEST(Activation, AnObjectReactivatedWhileItGoesInactiveKeepsRunning) {
  RegisterTestComponents();
  Registry::Global().Add<Switcher>();
  Engine engine;
  GameObject* a = engine.CreateObject("a");
  a->AddComponent<Switcher>()->revive = true;
  a->AddComponent<Recorder>();
  engine.Frame(0.001);
  a->SetActive(false);
  ASSERT_TRUE(a->active_in_hierarchy());
  Recorder::Journal().clear();
  engine.Frame(0.001);
  EXPECT_EQ(Recorder::CountOf("a:Update"), 1);
}

TEST(Activation, AnActivationStartedByAHookLeavesTheRestOfTheOuterOneToRun) {
  RegisterTestComponents();
  Registry::Global().Add<Switcher>();
  Engine engine;
  GameObject* other = engine.CreateObject("other");
  other->SetActive(false);
  engine.CreateObject("other_kid", other)->AddComponent<Recorder>();
  GameObject* panel = engine.CreateObject("panel");
  panel->SetActive(false);
  engine.CreateObject("first", panel)->AddComponent<Switcher>()->wake = other;
  engine.CreateObject("second", panel)->AddComponent<Recorder>();
  engine.CreateObject("third", panel)->AddComponent<Recorder>();
  Recorder::Journal().clear();
  panel->SetActive(true);
  EXPECT_THAT(Recorder::Journal(), ElementsAre("other_kid:Awake", "other_kid:OnEnable",
                                               "second:Awake", "second:OnEnable", "third:Awake",
                                               "third:OnEnable"));
  // Done twice, the second time from a list that has grown.
  panel->SetActive(false);
  other->SetActive(false);
  Recorder::Journal().clear();
  panel->SetActive(true);
  EXPECT_THAT(Recorder::Journal(),
              ElementsAre("other_kid:OnEnable", "second:OnEnable", "third:OnEnable"));
}

TEST(Activation, OnEnableSeesTheWholeNewlyActiveSubtree) {
  Registry::Global().Add<SiblingProbe>();
  Engine engine;
  GameObject* panel = engine.CreateObject("panel");
  panel->SetActive(false);
  GameObject* first = engine.CreateObject("first", panel);
  engine.CreateObject("later_button", panel);
  auto* probe = first->AddComponent<SiblingProbe>();
  probe->sibling = "later_button";
  panel->SetActive(true);
  EXPECT_TRUE(probe->saw_sibling);
}

}  // namespace
}  // namespace engine::testing
