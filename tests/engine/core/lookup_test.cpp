#include <gtest/gtest.h>

#include "recorder.h"

namespace engine::testing {
namespace {

// A registered type derived from another registered type, and an interface beside Component.
class LoudQuiet : public Quiet {
  ENGINE_COMPONENT(LoudQuiet)
};
void LoudQuiet::Reflect(TypeBuilder<LoudQuiet>&) {}

struct Pingable {
  virtual ~Pingable() = default;
};
class PingableQuiet : public Component, public Pingable {
  ENGINE_COMPONENT(PingableQuiet)
};
void PingableQuiet::Reflect(TypeBuilder<PingableQuiet>&) {}

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestComponents();
    Registry::Global().Add<LoudQuiet>();
    Registry::Global().Add<PingableQuiet>();
  }
  void Step() { engine.Frame(1.0 / 60.0); }
  Engine engine;
};

TEST_F(Lookup, GetComponentFindsDerivedTypesAndInterfaces) {
  GameObject* o = engine.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  auto* loud = o->AddComponent<LoudQuiet>();
  auto* quiet = o->AddComponent<Quiet>();
  auto* pingable = o->AddComponent<PingableQuiet>();
  for (int pass = 0; pass < 2; ++pass) {  // first learning the types, then from the tables
    SCOPED_TRACE(pass);
    EXPECT_EQ(o->GetComponent<Quiet>(), loud);  // the first that is a Quiet
    EXPECT_EQ(o->GetComponent<LoudQuiet>(), loud);
    EXPECT_EQ(o->GetComponents<Quiet>(), (std::vector<Quiet*>{loud, quiet}));
    EXPECT_EQ(o->GetComponent<Component>(), r);
    EXPECT_EQ(o->GetComponent<Listener>(), nullptr);
    EXPECT_EQ(o->GetComponent<Pingable>(), static_cast<Pingable*>(pingable));
    EXPECT_EQ(o->GetComponent<PingableQuiet>(), pingable);
  }
}

// The lists by type answer in the order a walk over every object in the engine's list did:
// creation order, with the last object moved into the place of one freed.
TEST_F(Lookup, FindByTypeKeepsTheWalkOrderAndSkipsWhatIsGone) {
  std::vector<GameObject*> o;
  for (const char* name : {"a", "b", "c", "d", "e"}) o.push_back(engine.CreateObject(name));
  o[3]->AddComponent<Quiet>();
  o[0]->AddComponent<Recorder>();
  o[1]->AddComponent<LoudQuiet>();
  o[2]->AddComponent<Quiet>();
  o[2]->AddComponent<LoudQuiet>();
  o[4]->AddComponent<LoudQuiet>();
  auto names = [this](bool include_inactive) {
    std::string s;
    for (Quiet* q : engine.FindObjectsOfType<Quiet>(include_inactive))
      s += q->game_object()->name() + (dynamic_cast<LoudQuiet*>(q) ? "L " : "Q ");
    return s;
  };
  EXPECT_EQ(names(false), "bL cQ cL dQ eL ");
  EXPECT_EQ(engine.FindObjectOfType<Quiet>()->game_object(), o[1]);
  engine.Destroy(o[1]);  // queued: gone from lookups at once
  EXPECT_EQ(engine.FindObjectOfType<Quiet>()->game_object(), o[2]);
  Step();  // freed: "e" takes its place in the list
  EXPECT_EQ(names(false), "eL cQ cL dQ ");
  o[4]->SetActive(false);
  EXPECT_EQ(names(false), "cQ cL dQ ");
  EXPECT_EQ(names(true), "eL cQ cL dQ ");
  EXPECT_EQ(engine.FindObjectOfType<LoudQuiet>()->game_object(), o[2]);
  engine.Destroy(o[2]->GetComponent<Quiet>());
  Step();
  EXPECT_EQ(names(false), "cL dQ ");
  EXPECT_EQ(engine.FindObjectOfType<Pingable>(), nullptr);
  auto* p = o[3]->AddComponent<PingableQuiet>();
  EXPECT_EQ(engine.FindObjectOfType<Pingable>(), static_cast<Pingable*>(p));
  EXPECT_EQ(engine.FindObjectsOfType<Listener>().size(), 0u);
}

struct SystemA : EngineSystem {};
struct SystemB : EngineSystem {};

TEST_F(Lookup, GetSystemFollowsAddAndRemove) {
  SystemA a;
  SystemB b;
  EXPECT_EQ(engine.GetSystem<SystemA>(), nullptr);
  engine.AddSystem(&a);
  engine.AddSystem(&b);
  EXPECT_EQ(engine.GetSystem<SystemA>(), &a);
  EXPECT_EQ(engine.GetSystem<SystemB>(), &b);
  EXPECT_EQ(engine.GetSystem<EngineSystem>(), &a);
  engine.RemoveSystem(&a);
  EXPECT_EQ(engine.GetSystem<SystemA>(), nullptr);
  EXPECT_EQ(engine.GetSystem<EngineSystem>(), &b);
  engine.AddSystem(&a);
  EXPECT_EQ(engine.GetSystem<SystemA>(), &a);
  engine.RemoveSystem(&a);
  engine.RemoveSystem(&b);
}

}  // namespace
}  // namespace engine::testing
