/*
 * Loads scenes and prefabs from the test data folder and from JSON written in the tests, and
 * checks the objects built, the references between them and the errors reported. Text goes through
 * ParseScene to a SceneData, which BuildScene turns into objects; the scene manager does both
 * through the installed SceneLibrary. A second fixture adds a counted asset kind to follow when a
 * scene's assets are loaded and freed. Component types, asset kinds and the log are process-wide,
 * so the fixtures set them up before a load and undo what would disturb later tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/scene_format/scene_assets.h"
#include "engine/scene_format/scene_builder.h"
#include "engine/scene_format/scene_library.h"
#include "engine/scene_format/scene_parser.h"
#include "recorder.h"

namespace engine::scene_format {
namespace {

using engine::testing::Quiet;
using engine::testing::Recorder;

class SceneLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::testing::RegisterTestComponents();
    // Errors provoked on purpose stay out of the test output but are still captured. Clearing the
    // capture lets a test count exactly the lines it caused itself.
    log::SetStderrEnabled(false);
    log::ClearCapture();
    library.Install(engine);
    engine.scenes().set_deterministic(true);
  }
  void TearDown() override { log::SetStderrEnabled(true); }
  Engine engine;
  SceneLibrary library{TEST_DATA_DIR};
};

TEST_F(SceneLoading, BuildsObjectsPrefabInstancesAndResolvesReferences) {
  ASSERT_TRUE(engine.scenes().LoadScene("garage"));
  EXPECT_EQ(engine.scenes().current_scene_name(), "garage");
  GameObject* red = engine.FindPath("trucks/red");
  GameObject* blue = engine.FindPath("trucks/blue");
  ASSERT_TRUE(red && blue);
  EXPECT_FALSE(blue->active_self());
  EXPECT_EQ(red->transform().position(), Vec3(0, 0, 5));

  auto* manager = engine.Find("manager")->GetComponent<Recorder>();
  EXPECT_EQ(manager->link, blue);  // an inactive object, defined later in the file
  ASSERT_EQ(manager->links.size(), 2u);
  EXPECT_EQ(manager->links[0], engine.FindPath("trucks/red/wheel"));
  // An entry that points at nothing keeps its place in the list, so the size is still 2.
  EXPECT_EQ(manager->links[1], nullptr);

  // References inside a prefab resolve inside that instance, nested prefabs included.
  auto* red_rec = red->GetComponent<Recorder>();
  // Both trucks have a child called wheel, so finding the red one shows that the lookup starts at
  // the instance and not at the scene.
  EXPECT_EQ(red_rec->link, engine.FindPath("trucks/red/wheel"));
  EXPECT_FLOAT_EQ(red_rec->speed, 10);
  EXPECT_EQ(engine.FindPath("trucks/red/lamp")->GetComponent<Recorder>()->link,
            engine.FindPath("trucks/red/lamp/bulb"));

  // Overrides change only their instance.
  EXPECT_FLOAT_EQ(blue->GetComponent<Recorder>()->speed, 99);
  // An override can reach a child by its path: the blue wheel has 7 while the red one keeps the
  // prefab's 3.
  EXPECT_EQ(engine.FindPath("trucks/blue/wheel")->GetComponent<Quiet>()->value, 7);
  EXPECT_EQ(engine.FindPath("trucks/red/wheel")->GetComponent<Quiet>()->value, 3);
}

TEST_F(SceneLoading, SettingsAreInPlaceBeforeAwake) {
  // The journal is shared by all recorders, so entries from earlier tests have to go before the
  // counts mean anything.
  Recorder::Journal().clear();
  ASSERT_TRUE(engine.scenes().LoadScene("garage"));
  // Inactive "blue" has not woken; the active instances have.
  EXPECT_EQ(Recorder::CountOf("red:Awake"), 1);
  EXPECT_EQ(Recorder::CountOf("blue:Awake"), 0);
}

TEST_F(SceneLoading, PrefabsInstantiateAtRunTime) {
  ASSERT_TRUE(engine.scenes().LoadScene("garage"));
  std::string error;
  auto asset = Assets::Global().Get("prefab", "truck", error);
  ASSERT_NE(asset, nullptr) << error;
  GameObject* t = Instantiate(engine, *std::static_pointer_cast<PrefabAsset>(asset));
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->active_in_hierarchy());
  // The scene's own trucks have wheels too; looking through the new object's transform makes sure
  // the link points into this copy.
  EXPECT_EQ(t->GetComponent<Recorder>()->link, t->transform().Find("wheel")->game_object());
}

// An asset kind whose loads are counted, with the thread each ran on.
struct Probe {
  static constexpr const char* kAssetKind = "probe";
  std::string name;
};

class ProbeHolder : public Component {
  ENGINE_COMPONENT(ProbeHolder)
 public:
  AssetRef<Probe> probe;
};
void ProbeHolder::Reflect(TypeBuilder<ProbeHolder>& t) {
  t.Field("probe", &ProbeHolder::probe);
}

// Registers the "probe" asset kind with a loader that notes every call, and asks the library to
// load such assets as soon as a scene is parsed. A test can then tell how often, on which thread
// and for how long each asset lived.
class Prefetching : public SceneLoading {
 protected:
  void SetUp() override {
    // The base goes first, since it installs the library that is given the prefetch request below.
    SceneLoading::SetUp();
    Registry::Global().Add<ProbeHolder>();
    Assets::Global().AddKind(
        "probe",
        [this](std::string_view name, std::string&) -> std::shared_ptr<void> {
          // Loads may run on several threads at once, and all of them append to the same vectors.
          std::lock_guard lock(mutex);
          loads.push_back(std::string(name));
          threads.push_back(std::this_thread::get_id());
          auto p = std::make_shared<Probe>();
          p->name = std::string(name);
          // Kept as a weak pointer, so that the record itself does not keep the asset alive and
          // expired() tells when its last user let go.
          made.push_back(p);
          return p;
        },
        Assets::Keep::kWhileUsed);
    library.PrefetchOnParse("probe");
  }
  void TearDown() override {
    // The loader captures this fixture, while the global asset table outlives it, so the kind must
    // be removed before the fixture is destroyed.
    Assets::Global().RemoveKind("probe");
    SceneLoading::TearDown();
  }
  std::mutex mutex;
  std::vector<std::string> loads;
  std::vector<std::thread::id> threads;
  std::vector<std::weak_ptr<Probe>> made;
};

TEST_F(Prefetching, AScenesAssetsLoadOnceOffTheMainThreadBeforeItsBuild) {
  ASSERT_TRUE(engine.scenes().LoadScene("probed"));
  std::sort(loads.begin(), loads.end());  // they load side by side
  // Two objects use "horn", yet it is listed once: the second reference gets the asset already
  // loaded.
  ASSERT_EQ(loads, (std::vector<std::string>{"bell", "horn"}));
  for (std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
  auto* a = engine.Find("a")->GetComponent<ProbeHolder>();
  auto* c = engine.FindPath("b/c")->GetComponent<ProbeHolder>();
  ASSERT_TRUE(a->probe && c->probe);
  EXPECT_EQ(a->probe.get(), c->probe.get());
  EXPECT_EQ(a->probe->name, "horn");
  // After the build only the objects hold them: the scene's end frees them.
  EXPECT_EQ(a->probe.asset.use_count(), 2);
  // The use count of 2 above is a and c alone; a reference left in the cache or the loader would
  // make it 3. Replacing the scene destroys both holders.
  engine.scenes().LoadScene("garage");
  for (const auto& p : made) EXPECT_TRUE(p.expired());
}

TEST_F(Prefetching, ALoadSupersededBeforeItsBuildLetsItsAssetsGo) {
  engine.scenes().LoadSceneAsync("probed");
  // No frame runs between the two calls, so the first load is still waiting for its build when
  // this one replaces it.
  ASSERT_TRUE(engine.scenes().LoadScene("garage"));
  EXPECT_EQ(engine.scenes().current_scene_name(), "garage");
  for (const auto& p : made) EXPECT_TRUE(p.expired());
  EXPECT_EQ(engine.Find("a"), nullptr);
}

// Builds the scene data by hand, without a parser, with references placed in a plain setting, a
// list, a map and a child object.
TEST(SceneAssets, NamesEveryReferenceOfAKindOnceInFileOrder) {
  SceneData scene;
  ObjectData root;
  auto setting = [](const char* key, Value v) {
    SettingData s;
    s.key = key;
    s.value = std::move(v);
    return s;
  };
  ComponentData first, second;
  first.settings = {setting("one", "clip:x"),
                    setting("list", Value(Value::List{"clip:y", "mesh:z", 3}))};
  // Adds no new name: "clip:x" was already seen in the root, and "clip:" has nothing after the
  // colon. The number 3 in the list above is no reference at all.
  second.settings = {setting("map", Value(Value::Map{{"k", "clip:x"}, {"j", "clip:"}}))};
  root.components.push_back(first);
  ObjectData child;
  child.components.push_back(second);
  root.children.push_back(child);
  scene.roots.push_back(root);
  EXPECT_EQ(AssetNames(scene, "clip"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(AssetNames(scene, "mesh"), (std::vector<std::string>{"z"}));
  EXPECT_TRUE(AssetNames(scene, "prefab").empty());
}

// One faulty scene text with the error it must give: the JSON pointer to the offending place and a
// piece of the message saying what was expected there. An empty pointer stands for the whole
// document, as when the text is not valid JSON.
struct BrokenCase {
  const char* what;
  const char* json;
  const char* pointer;
  const char* expected_part;
};

class BrokenScene : public SceneLoading, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenScene, GivesOneErrorNamingFilePointerAndExpectation) {
  const BrokenCase& c = GetParam();
  LoadError error;
  std::optional<SceneData> data = ParseScene(c.json, "bad.json", library.prefab_source(), error);
  // A mistake may be found while parsing or only while building, so a text that parses must then
  // fail to build. Both stages fill the same error, and the checks below do not care which one it
  // was.
  if (data) {
    std::vector<GameObject*> roots;
    // A separate engine takes the half-built objects, away from the fixture's own.
    Engine scratch;
    Scene s("bad");
    EXPECT_FALSE(BuildScene(scratch, s, *data, error, roots)) << c.what;
  }
  // Compares only the last eight characters, the length of "bad.json", so a folder in front is
  // accepted. The empty name is handled apart because 0 - 8 would wrap around to a huge position.
  EXPECT_EQ(error.file.empty() ? "" : error.file.substr(error.file.size() - 8), "bad.json") << c.what;
  EXPECT_EQ(error.pointer, c.pointer) << c.what << ": " << error.ToString();
  EXPECT_NE(error.expected.find(c.expected_part), std::string::npos)
      << c.what << ": " << error.ToString();
}

// The case without "objects" is reported at the unknown key "/things", with the missing key named
// in the expectation. The number 1e999 does not fit a double and counts as invalid JSON.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenScene,
    ::testing::Values(
        BrokenCase{"bad json", R"({"objects": [)", "", "valid JSON"},
        BrokenCase{"number out of range", R"({"objects": [{"name": "a", "position": [1e999, 0, 0]}]})",
                   "", "valid JSON"},
        BrokenCase{"no objects", R"({"things": []})", "/things", "\"objects\""},
        BrokenCase{"unknown key", R"({"objects": [{"name": "a", "colour": 1}]})", "/objects/0/colour",
                   "one of the keys"},
        BrokenCase{"missing name", R"({"objects": [{"active": true}]})", "/objects/0/name", "name"},
        BrokenCase{"unknown component",
                   R"({"objects": [{"name": "a", "components": [{"type": "Nope"}]}]})",
                   "/objects/0/components/0/type", "a known component type"},
        BrokenCase{"unknown setting",
                   R"({"objects": [{"name": "a", "components": [{"type": "Quiet", "settings": {"valu": 1}}]}]})",
                   "/objects/0/components/0/settings/valu", "a setting of Quiet"},
        BrokenCase{"wrong type",
                   R"({"objects": [{"name": "a", "components": [{"type": "Quiet", "settings": {"value": "x"}}]}]})",
                   "/objects/0/components/0/settings/value", "an integer"},
        BrokenCase{"float for int",
                   R"({"objects": [{"name": "a", "components": [{"type": "Quiet", "settings": {"value": 1.5}}]}]})",
                   "/objects/0/components/0/settings/value", "an integer"},
        BrokenCase{"unresolved reference",
                   R"({"objects": [{"name": "a", "components": [{"type": "Recorder", "settings": {"link": "ghost/x"}}]}]})",
                   "/objects/0/components/0/settings/link", "does not resolve"},
        BrokenCase{"bad vector", R"({"objects": [{"name": "a", "position": [1, 2]}]})",
                   "/objects/0/position", "3 numbers"},
        BrokenCase{"unknown prefab", R"({"objects": [{"prefab": "nothing"}]})", "/objects/0/prefab",
                   "a known prefab"},
        BrokenCase{"override path",
                   R"({"objects": [{"prefab": "truck", "overrides": {"axle": {"Quiet": {"value": 1}}}}]})",
                   "/objects/0/overrides/axle", "inside the prefab"},
        BrokenCase{"override component",
                   R"({"objects": [{"prefab": "truck", "overrides": {"wheel": {"Recorder": {"speed": 1}}}}]})",
                   "/objects/0/overrides/wheel/Recorder", "component type present"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
      // GoogleTest does not accept spaces in the names of parameterised tests, so "bad json"
      // becomes "bad_json". The descriptions must stay distinct after this replacement, as
      // duplicate names are refused.
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A limit on how deep prefabs may nest ends the recursion, so the cycle comes back as an ordinary
// parse error.
TEST_F(SceneLoading, APrefabThatIncludesItselfIsAnError) {
  LoadError error;
  auto data = ParseScene(R"({"objects": [{"prefab": "loop"}]})", "bad.json",
                         library.prefab_source(), error);
  EXPECT_FALSE(data);
  EXPECT_NE(error.expected.find("nested at most"), std::string::npos) << error.ToString();
}

TEST_F(SceneLoading, ABrokenSceneFileFailsTheLoadLogsOneLineAndAsksToQuit) {
  EXPECT_FALSE(engine.scenes().LoadScene("does_not_exist"));
  EXPECT_TRUE(engine.quit_requested());
  // A nonzero code lets whoever started the process see that the load failed.
  EXPECT_NE(engine.exit_code(), 0);
  auto lines = log::CapturedLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::kError);
  EXPECT_NE(lines[0].message.find("does_not_exist.json"), std::string::npos) << lines[0].message;
}

// Names that climb out with ".." must yield neither a scene nor a prefab; the wording of the error
// is left open.
TEST_F(SceneLoading, NamesMayNotLeaveTheContentFolder) {
  LoadError error;
  EXPECT_FALSE(library.ParseSceneFile("../../etc/passwd", error));
  EXPECT_EQ(library.Prefab("../secret", error), nullptr);
}

}  // namespace
}  // namespace engine::scene_format
