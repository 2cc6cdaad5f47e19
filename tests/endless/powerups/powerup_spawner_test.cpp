/*
 * Spawns pick-ups from a real prefab file and checks how often, where and under which parent they
 * appear. SetUp writes the JSON into a temporary directory named after the process, loads it
 * through the scene library and hands it to a PowerupSpawner as its one template. Block then
 * builds the blocks whose spawn points the spawner chooses from. The file has to be on disk and
 * the library installed before the asset is requested.
 */
#include "endless/powerups/powerup_spawner.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "endless/powerups/powerup_collectable.h"
#include "endless/powerups/powerup_spawn_point.h"
#include "endless/powerups/register.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/scene_format/scene_library.h"

namespace endless {
namespace {

namespace fs = std::filesystem;
using engine::scene_format::PrefabAsset;

class PowerupSpawnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    endless::powerups::RegisterComponents();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    fs::create_directories(dir_ / "prefabs");
    // A pick-up carrying a bonus, as the content's power-up templates are built.
    std::ofstream(dir_ / "prefabs" / "pickup.json")
        << R"({"name": "pickup", "components": [{"type": "PowerupCollectable"}],
               "children": [{"name": "effect", "components": [{"type": "BonusCredits"}]}]})";
    // The temporary output stream above closed at the end of its statement, so the file is fully
    // written by the time it is loaded.
    library_.Install(engine_);
    std::string error;
    auto asset = engine::Assets::Global().Get("prefab", "pickup", error);
    // A failure here ends SetUp with spawner_ still null; GoogleTest then skips the test body, so
    // nothing dereferences it.
    ASSERT_TRUE(asset) << error;
    spawner_ = engine_.CreateObject("section")->AddComponent<PowerupSpawner>();
    spawner_->powerupTemplates.push_back({std::static_pointer_cast<PrefabAsset>(asset), "pickup"});
  }
  void TearDown() override {
    engine_.Shutdown();
    engine::log::SetStderrEnabled(true);
    fs::remove_all(dir_);
  }
  // A block with `points` spawn points spread along x.
  engine::GameObject* Block(int points) {
    engine::GameObject* block = engine_.CreateObject("block");
    block->transform().set_position({0, 0, 100});
    for (int i = 0; i < points; ++i) {
      engine::GameObject* p = engine_.CreateObject("spot" + std::to_string(i), block);
      // Three points land at local x -10, 0 and 10, and at world z 105 with the block at z 100.
      p->transform().set_local_position({float(i) * 10 - 10, 0, 5});
      p->AddComponent<PowerupSpawnPoint>();
    }
    return block;
  }

  fs::path dir_ = fs::temp_directory_path() / ("endless_spawner_" + std::to_string(getpid()));
  engine::Engine engine_;
  // Its initializer reads dir_, so dir_ has to stay declared above it.
  engine::scene_format::SceneLibrary library_{dir_.string()};
  PowerupSpawner* spawner_ = nullptr;
};

TEST_F(PowerupSpawnerTest, FrequencyIsTheShareOfBlocksThatGetOne) {
  struct Case {
    float frequency;
    // A quarter of 400 is 100 with a standard deviation of about 8.7, so 70 to 130 leaves some 3.5
    // deviations on either side for chance.
    int min, max;  // of 400 blocks
  } cases[] = {{0.0f, 0, 0}, {1.0f, 400, 400}, {0.25f, 70, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    spawner_->powerupFrequency = c.frequency;
    int spawned = 0;
    for (int i = 0; i < 400; ++i) {
      engine::GameObject* block = Block(3);
      if (spawner_->SpawnPowerups(block)) ++spawned;
      // Three spawn points are on offer, yet a block may carry one pick-up at most.
      EXPECT_LE(block->GetComponentsInChildren<PowerupCollectable>().size(), 1u);
      engine_.Destroy(block);
    }
    engine_.Frame(1.0 / 60);
    EXPECT_GE(spawned, c.min);
    EXPECT_LE(spawned, c.max);
  }
}

TEST_F(PowerupSpawnerTest, APowerUpSitsOnASpawnPointAndMovesWithTheBlock) {
  spawner_->powerupFrequency = 1;
  engine::GameObject* block = Block(3);
  engine::GameObject* pickup = spawner_->SpawnPowerups(block);
  ASSERT_NE(pickup, nullptr);
  engine::Transform* point = pickup->transform().parent();
  ASSERT_NE(point, nullptr);
  EXPECT_NE(point->game_object()->GetComponent<PowerupSpawnPoint>(), nullptr);
  EXPECT_EQ(pickup->transform().position(), point->position());
  EXPECT_EQ(pickup->layer(), engine::layers::FromName("Powerup"));
  EXPECT_NE(pickup->GetComponent<PowerupCollectable>()->carried_powerup(), nullptr);
  // The pick-up is a child of its point, so both move together: z goes from 105 to 65.
  block->transform().Translate({3, 0, -40});
  EXPECT_EQ(pickup->transform().position(), point->position());
}

TEST_F(PowerupSpawnerTest, ABlockWithoutSpawnPointsOnlyWarns) {
  spawner_->powerupFrequency = 1;
  engine::GameObject* block = Block(0);
  // The warning quotes the block's name, so a distinct one proves which block it means.
  block->set_name("block_plain");
  EXPECT_EQ(spawner_->SpawnPowerups(block), nullptr);
  EXPECT_TRUE(engine::log::CaptureContains(
      "Attempting to spawn powerup, but no spawn points found in block block_plain"));
}

}  // namespace
}  // namespace endless
