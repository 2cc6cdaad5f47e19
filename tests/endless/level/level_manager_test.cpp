/*
 * Tests how the level manager turns its sections into rows of 64-unit blocks, moves them toward
 * the craft and drops the old ones. A test builds the manager and its child sections while they
 * are detached, sets their fields, then calls Go and runs frames. Without a craft the floor drifts
 * at the menu speed of 20 units/s; MakeCraft puts a run in progress, and the craft's speed then
 * drives the floor. Most checks read the block list, which holds the rows in the order they were
 * made.
 */
#include "endless/level/level_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "endless/craft/player_control.h"
#include "endless/level/constant_section.h"
#include "endless/level/random_section.h"
#include "endless/level/section_message.h"
#include "endless/level/section_sequence.h"
#include "endless/level/speed_increaser.h"
#include "level_fixture.h"

namespace endless {
namespace {

// MakeLevel has to come first, since AddSection hangs its objects under level_object. Nothing runs
// until Go activates the tree, so fields can be set after the components are added.
class LevelTest : public ::testing::Test {
 protected:
  // A generator on "LevelManager" whose sections are children, in order.
  LevelManager* MakeLevel() {
    level_object = engine().CreateDetached("LevelManager", nullptr, nullptr);
    level = level_object->AddComponent<LevelManager>();
    return level;
  }
  template <class S>
  S* AddSection(const std::string& name) {
    engine::GameObject* o = engine().CreateDetached(name, nullptr, level_object);
    return o->AddComponent<S>();
  }
  // The craft, and a run under way with it.
  PlayerControl* MakeCraft() {
    engine::GameObject* o = engine().CreateObject("Player");
    PlayerControl* p = o->AddComponent<PlayerControl>();
    world.Manager(GameState::Playing, p);
    return p;
  }
  void Go() { engine().Activate(level_object); }
  engine::Engine& engine() { return world.engine(); }
  // The blocks of a row share one z, so the set leaves one value per row, sorted from the nearest
  // to the farthest.
  std::vector<float> RowsZ() const {
    std::set<float> z;
    for (engine::GameObject* b : level->Blocks()) z.insert(b->transform().position().z);
    return {z.begin(), z.end()};
  }
  // Names of the blocks of each row, oldest row first, one letter per row (the row's first).
  std::string RowNames() const {
    // Steps through the list a whole row at a time. This relies on the blocks being stored row by
    // row with BlocksPerRow of them in each, so the width must not change once rows exist.
    std::string out;
    for (size_t i = 0; i < level->blocks.size(); i += level->BlocksPerRow())
      out += level->blocks[i].get()->name().substr(0, 1);
    return out;
  }

  testing::EndlessWorld world;
  engine::GameObject* level_object = nullptr;
  LevelManager* level = nullptr;
};

TEST_F(LevelTest, FirstFrameMakesFiveRowsOfFiveAndTheSixthRowCapsTheFloorAtThirty) {
  MakeLevel();
  AddSection<ConstantSection>("menu")->block = world.Block("A");
  AddSection<ConstantSection>("run")->block = world.Block("B");
  Go();
  world.Run(1);  // menus: the floor drifts at 20 units/s
  EXPECT_EQ(level->blocks.size(), 25u);
  const std::vector<float> first = RowsZ();
  ASSERT_EQ(first.size(), 5u);
  EXPECT_NEAR(first.front(), -20.0f / 60, 1e-3);
  EXPECT_NEAR(first.back(), 256 - 20.0f / 60, 1e-3);
  // The next row is made once the floor has moved 20 more units (at 20 units/s).
  world.Run(59);
  // After 60 frames the floor has moved 20 units, which brings the next row's place from 320 down
  // to the horizon at 300 but not yet inside it. Two frames later it is inside.
  EXPECT_EQ(level->blocks.size(), 25u);
  world.Run(2);
  EXPECT_EQ(level->blocks.size(), 30u);
  engine::Ref<engine::GameObject> oldest = level->blocks.front();
  // 192 frames are 64 units, one block depth. That makes a seventh row, and the cap of 30 blocks
  // pushes the first one out.
  world.Run(64 * 3);
  EXPECT_EQ(level->blocks.size(), 30u);
  EXPECT_FALSE(oldest);  // destroyed with its row
}

// In these cases the width rounds up to an odd number of columns: 300 / 64 = 4.7 gives 5, 256 / 64
// = 4 also gives 5, and 640 / 64 = 10 gives 11. The limit allows one row more than the distance
// needs: 300 takes 5 + 1 rows, and 128 takes 2 + 1 rows of 11.
TEST_F(LevelTest, RowCountsFollowTheHorizonWidth) {
  struct Case {
    float width, dist;
    int per_row, limit;
  };
  for (const Case& c : {Case{300, 300, 5, 30}, Case{256, 300, 5, 30}, Case{64, 300, 1, 6},
                        Case{640, 128, 11, 33}}) {
    // A bare object without an engine will do, as the two counts depend on these fields alone.
    LevelManager m;
    m.horizonWidth = c.width;
    m.horizonDist = c.dist;
    EXPECT_EQ(m.BlocksPerRow(), c.per_row) << c.width;
    EXPECT_EQ(m.BlockLimit(), c.limit) << c.width << " " << c.dist;
  }
}

TEST_F(LevelTest, SideScrollStaysInOneBlockAndNewRowsKeepTheColumns) {
  MakeLevel();
  AddSection<ConstantSection>("menu")->block = world.Block("A");
  PlayerControl* craft = MakeCraft();
  Go();
  world.Run(1);
  craft->speed = 300;  // a row every few frames
  for (float steer : {-900.0f, 37.0f, 1234.5f, -0.001f}) {
    craft->tiltSpeed = 0;  // keep the steer as set
    craft->steer = steer;
    // 40 frames at 300 units/s are 200 units, so about three new rows are laid while the floor
    // slides sideways.
    world.Run(40);
    EXPECT_GE(level->currentScrollX, 0.0f);
    EXPECT_LT(level->currentScrollX, 64.0f);
    for (engine::GameObject* b : level->Blocks()) {
      float col = std::fmod(b->transform().position().x - level->currentScrollX, 64.0f);
      // fmod keeps the sign of its first argument, so columns left of the centre come out
      // negative. Rounding can also leave a remainder just below 64 instead of at 0, hence the
      // check at both ends.
      if (col < 0) col += 64;
      EXPECT_TRUE(col < 1e-2f || col > 64 - 1e-2f) << b->transform().position().x;
    }
  }
}

TEST_F(LevelTest, SequenceAdvancesBeforeEachRow) {
  MakeLevel();
  level->startSectionIndex = 0;
  auto* seq = AddSection<SectionSequence>("seq");
  seq->blockSequence = {world.Block("A"), world.Block("B"), world.Block("C")};
  auto* after = AddSection<ConstantSection>("after");
  after->block = world.Block("Z");
  after->isInfinite = true;
  level->horizonDist = 64 * 10;  // ten rows at once
  Go();
  world.Run(1);
  // The section raises its count before it picks a block, so its nine rows are numbered 1 to 9
  // with three numbers to a block: 1 and 2 give A, 3 to 5 B, 6 to 8 C, and 9 wraps round to A. The
  // tenth row is already the next section's.
  EXPECT_EQ(RowNames(), "AABBBCCCAZ");
}

TEST_F(LevelTest, RandomSectionShiftsWholeRowsAndHandsOverAfterItsLength) {
  engine().random().Seed(7);
  MakeLevel();
  level->startSectionIndex = 0;
  auto* random = AddSection<RandomSection>("random");
  random->blocks = {world.Block("P"), world.Block("Q"), world.Block("R")};
  auto* after = AddSection<ConstantSection>("after");
  after->block = world.Block("Z");
  after->isInfinite = true;
  level->horizonDist = 64 * 12;
  level->horizonWidth = 64 * 5;
  Go();
  world.Run(1);
  // An assertion that stops the test, because the loop below indexes fifty blocks and needs those
  // ten rows to exist.
  ASSERT_EQ(RowNames().substr(10), "ZZ");
  std::set<float> shifts;
  std::set<std::string> names;
  for (int row = 0; row < 10; ++row) {
    const float first = level->blocks[row * 5]->transform().position().x;
    const float shift = first + 128 + 20.0f / 60 * 0;  // columns at -128, -64, 0, 64, 128
    // Shifts come in steps of 4 from -32 to 28, sixteen values that reach at most half a block to
    // either side.
    EXPECT_EQ(std::fmod(shift, 4.0f), 0.0f) << shift;
    EXPECT_GE(shift, -32);
    EXPECT_LE(shift, 28);
    shifts.insert(shift);
    for (int i = 0; i < 5; ++i) {
      // Neighbours stay exactly one block apart, so the shift moves the row as a whole and opens
      // no gaps in it.
      EXPECT_FLOAT_EQ(level->blocks[row * 5 + i]->transform().position().x, first + 64 * i);
      names.insert(level->blocks[row * 5 + i]->name());
    }
  }
  EXPECT_GT(shifts.size(), 3u);    // the shift is drawn per row
  EXPECT_EQ(names.size(), 3u);     // and the template per cell
  EXPECT_EQ(random->rowCount, 0);  // reset when it handed over
}

TEST_F(LevelTest, InfiniteConstantSectionNeverHandsOver) {
  MakeLevel();
  level->startSectionIndex = 0;
  auto* forever = AddSection<ConstantSection>("forever");
  forever->block = world.Block("A");
  forever->isInfinite = true;
  AddSection<ConstantSection>("never")->block = world.Block("B");
  level->horizonDist = 64 * 40;
  level->horizonWidth = 64;
  Go();
  world.Run(1);
  EXPECT_EQ(RowNames(), std::string(40, 'A').substr(0, RowNames().size()));
  EXPECT_EQ(level->currentSection, 0);
  // An infinite section still counts its rows; the count just never leads to a handover.
  EXPECT_EQ(forever->rowCount, 40);
}

TEST_F(LevelTest, AfterTheLastSectionTheStartSectionComesBackWithItsNotice) {
  MakeLevel();
  PlayerControl* craft = MakeCraft();
  AddSection<ConstantSection>("menu")->block = world.Block("M");
  auto* first = AddSection<ConstantSection>("first");
  first->block = world.Block("F");
  first->length = 2;
  first->game_object()->AddComponent<SpeedIncreaser>()->increaseFactor = 2;
  auto* last = AddSection<ConstantSection>("last");
  last->block = world.Block("L");
  last->length = 1;
  level->horizonWidth = 64;
  Go();
  world.Run(1);
  const float start = craft->speed;
  // The notice multiplies the speed, so at zero it changes nothing and the floor does not move
  // either.
  craft->speed = 0;  // hold the floor still while the rows are counted
  level->StartGame();
  EXPECT_FLOAT_EQ(craft->speed, 0.0f);
  craft->speed = 1;
  level->StartGame();  // the notice doubles the speed at once
  EXPECT_FLOAT_EQ(craft->speed, 2.0f);
  craft->speed = 0;
  // Seven rows of horizon raise the block limit, so the three rows made by hand are all still
  // there to be named.
  level->horizonDist = 64 * 7;
  level->GenerateBlocks();  // F
  level->GenerateBlocks();  // F, then "last"
  level->GenerateBlocks();  // L, then "first" again with its notice
  EXPECT_EQ(level->currentSection, 1);
  EXPECT_EQ(RowNames(), "FFL");
  craft->speed = 1;
  // Besides checking for no text, this call makes the pop-up and hands it to the manager. Without
  // it the notice below would have nowhere to show.
  EXPECT_EQ(world.InfoText(), "");
  level->SetCurrentSectionIndex(1);
  EXPECT_FLOAT_EQ(craft->speed, 2.0f);
  EXPECT_EQ(world.InfoText(), "Speed Increased!");
  (void)start;
}

TEST_F(LevelTest, SectionMessageShowsOneSecondAfterTheSectionStarts) {
  MakeLevel();
  PlayerControl* craft = MakeCraft();
  AddSection<ConstantSection>("menu")->block = world.Block("M");
  auto* run = AddSection<ConstantSection>("run");
  run->block = world.Block("R");
  run->game_object()->AddComponent<SectionMessage>()->message = "Slalom!";
  Go();
  // Makes the pop-up before the message is due.
  EXPECT_EQ(world.InfoText(), "");
  craft->speed = 0;
  world.Run(1);
  level->StartGame();
  // 55 frames are 0.92 s after StartGame, just short of the second; ten more make 1.08 s.
  world.Run(55);
  EXPECT_EQ(world.InfoText(), "");
  world.Run(10);
  EXPECT_EQ(world.InfoText(), "Slalom!");
}

// 120 frames at 20 units/s are two seconds and 40 units. Reset clears the blocks and the scroll
// position along with the distance.
TEST_F(LevelTest, DistanceGrowsAtTwentyInTheMenusAndResetClearsIt) {
  MakeLevel();
  AddSection<ConstantSection>("menu")->block = world.Block("A");
  Go();
  world.Run(120);
  EXPECT_NEAR(level->totalDistance, 40.0f, 0.01f);
  level->Reset();
  EXPECT_EQ(level->totalDistance, 0.0f);
  EXPECT_EQ(level->blocks.size(), 0u);
  EXPECT_EQ(level->currentScrollPos, 0.0f);
}

TEST_F(LevelTest, AFloorFasterThanTheHorizonBuildsOnlyTheRowsStillAhead) {
  MakeLevel();
  auto* menu = AddSection<ConstantSection>("menu");
  menu->block = world.Block("A");
  // A section that never hands over keeps its rowCount, so the difference between two readings is
  // the number of rows made in that frame.
  menu->isInfinite = true;
  PlayerControl* craft = MakeCraft();
  Go();
  world.Run(1);
  // One frame covers 100000 units, more than 1500 rows. Laying each of them would flood the scene
  // with blocks that are already behind the craft.
  craft->speed = 6e6f;  // 100 km a frame
  for (int frame = 0; frame < 3; ++frame) {
    const int rows_before = menu->rowCount;
    world.Run(1);
    // Only the rows the horizon holds; the ones the floor carried behind are never made.
    EXPECT_LE(menu->rowCount - rows_before, 6);
    EXPECT_LE(level->blocks.size(), 30u);
    // The next row's place is filled up to the horizon and then moved back by the frame's 100000
    // units. The tolerance allows one block for the row grid and 10 units for float rounding at
    // this size.
    EXPECT_NEAR(level->currentScrollPos, level->horizonDist - 1e5f, 64 + 1e5f * 1e-4f);
  }
}

// Each cause is tried with the others out of the way: the time scale first, then the Paused and
// Dead states at normal time, and last a crashed craft while the state is back to Playing.
TEST_F(LevelTest, PausedAndDeadFloorsStandStill) {
  MakeLevel();
  AddSection<ConstantSection>("menu")->block = world.Block("A");
  PlayerControl* craft = MakeCraft();
  Go();
  world.Run(1);
  const float d = level->totalDistance;
  EXPECT_GT(d, 1.0f);  // 80 units/s in a run
  engine().time().set_time_scale(0);
  world.Run(10);
  EXPECT_EQ(level->totalDistance, d);
  engine().time().set_time_scale(1);
  for (GameState s : {GameState::Paused, GameState::Dead}) {
    world.Manager(s, craft);
    world.Run(10);
    EXPECT_EQ(level->totalDistance, d);
  }
  world.Manager(GameState::Playing, craft);
  craft->crashed = true;
  world.Run(10);
  EXPECT_EQ(level->totalDistance, d);
}

}  // namespace
}  // namespace endless
