/*
 * Checks how track JSON becomes track data and how broken input is reported. The plain tests hand
 * text straight to ParseTrack and look at the points, the defaults or the error. The fixture tests
 * go through files: they write a temporary content folder, point TRUCKRACE_CONTENT at it and reach
 * tracks by name, through the asset loader or a scene. On either route a malformed track must be
 * reported with its file and the JSON pointer of the bad value.
 */
#include "tracks/track_data.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene_format/scene_builder.h"
#include "engine/scene_format/scene_parser.h"
#include "tracks/register_components.h"

namespace tracks {
namespace {

// Only the last corner gives a third number, its height; the others leave it out and get 0.
const char* kSquare = R"({"points": [[0, 0], [100, 0], [100, 100], [0, 100, 5]]})";

TEST(TrackData, ParsesPointsAndDefaults) {
  std::string error;
  auto t = ParseTrack(kSquare, "square.json", error);
  ASSERT_TRUE(t) << error;
  ASSERT_EQ(t->points.size(), 4u);
  EXPECT_EQ(t->points[1], engine::Vec3(100, 0, 0));
  EXPECT_EQ(t->points[3], engine::Vec3(0, 5, 100));  // [x, z, height]
  EXPECT_FLOAT_EQ(t->road_width, 12);
  EXPECT_EQ(t->barrier_style, BarrierStyle::kWall);
}

struct BadCase {
  const char* text;
  const char* pointer;
};

// Pointers count from zero: "/points/2/1" is the second number of the third point. Text cut off
// mid-array is reported at the root, "/".
TEST(TrackData, BrokenFilesNameTheFileAndPointer) {
  const BadCase cases[] = {
      {R"({"points": [[0, 0], [1, 0]]})", "/points"},
      {R"({"points": [[0, 0], [100, 0], [100, "a"], [0, 100]]})", "/points/2/1"},
      {R"({"points": [[0, 0], [100, 0], [100, 100], [0, 100]], "road": {"widht": 3}})",
       "/road/widht"},
      {R"({"points": [[0, 0], [100, 0], [100, 100], [0, 100]], "road": {"asphalt": [0, 2, 0]}})",
       "/road/asphalt/1"},
      {R"({"points": [[0, 0], [100, 0], [100, 100], [0, 100]], "barriers": {"style": "hay"}})",
       "/barriers/style"},
      {R"({"points": [[0, 0], [100, 0], [100, 100], [0, 100]],
           "scenery": [{"kind": "pine"}, {"kind": "palm"}]})",
       "/scenery/1/kind"},
      {R"({"points": [[0, 0], [100, 0], [100, 100], [0, 100]], "road": {"width": 1}})",
       "/road/width"},
      {R"({"points": [[0, 0], [100, 0)", "/"},
  };
  for (const BadCase& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseTrack(c.text, "tracks/bad.json", error)) << c.pointer;
    // Searching from position 0 backwards can match only at the start, so this is a prefix check.
    EXPECT_EQ(error.rfind(std::string("tracks/bad.json at ") + c.pointer + ": expected", 0), 0u)
        << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// A content folder of its own, so the asset loader reads test files.
class TrackAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("track_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "tracks");
    std::ofstream(dir_ / "tracks" / "broken.json")
        << R"({"points": [[0, 0], [50, 0], true, [0, 50]]})";
    std::ofstream(dir_ / "tracks" / "square.json") << kSquare;
    ::setenv("TRUCKRACE_CONTENT", dir_.c_str(), 1);
    engine::log::SetStderrEnabled(false);
    RegisterComponents();
  }
  void TearDown() override {
    ::unsetenv("TRUCKRACE_CONTENT");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// The scene text itself is valid, so parsing succeeds and the failure comes from building, when
// the component's track is loaded. In broken.json the third point is true instead of an array,
// hence /points/2.
TEST_F(TrackAssetTest, BrokenTrackFailsTheSceneLoadNamingFileAndPointer) {
  const std::string scene_text = R"({"objects": [{"name": "circuit", "components": [
      {"type": "CircuitTrack", "settings": {"track": "track:broken"}}]}]})";
  engine::scene_format::LoadError error;
  auto data = engine::scene_format::ParseScene(scene_text, "scenes/t.json", {}, error);
  ASSERT_TRUE(data) << error.ToString();
  engine::Engine engine;
  engine::Scene scene("t");
  std::vector<engine::GameObject*> roots;
  EXPECT_FALSE(engine::scene_format::BuildScene(engine, scene, *data, error, roots));
  const std::string line = error.ToString();
  EXPECT_NE(line.find("scenes/t.json"), std::string::npos) << line;
  EXPECT_NE(line.find((dir_ / "tracks" / "broken.json").string() + " at /points/2"),
            std::string::npos)
      << line;
}

TEST_F(TrackAssetTest, LoadsByNameAndRefusesUnsafeNames) {
  std::string error;
  EXPECT_TRUE(engine::Assets::Global().Get("track", "square", error)) << error;
  EXPECT_FALSE(engine::Assets::Global().Get("track", "../square", error));
  EXPECT_FALSE(engine::Assets::Global().Get("track", "missing", error));
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace tracks
