/*
 * Pins down the saved-game conventions: how preference keys are spelled, how stored text is read
 * as true or as a medal, and which defaults a new save receives.
 */
#include <gtest/gtest.h>

#include "engine/prefs/pref_store.h"
#include "state/saved_state.h"

namespace state {
namespace {

TEST(SavedState, KeysCarryTheNumberWithoutLeadingZerosOrSeparators) {
  EXPECT_EQ(RaceKey(7, "besttime"), "race_no7besttime");
  EXPECT_EQ(RaceKey(12, "laps"), "race_no12laps");
  EXPECT_EQ(RaceKey(12), "race_no12");
  EXPECT_EQ(TruckKey(3, "price"), "truck_no3price");
}

TEST(SavedState, OnlyAnExactTrueIsTrue) {
  EXPECT_TRUE(IsTrue("true"));
  for (const char* s : {"True", "TRUE", "1", "", "true ", "false"}) EXPECT_FALSE(IsTrue(s)) << s;
}

TEST(SavedState, MedalNames) {
  EXPECT_EQ(MedalName(1), "no medals earned");
  EXPECT_EQ(MedalName(2), "BRONZE");
  EXPECT_EQ(MedalName(5), "PLATINUM");
  // Ids outside 1 to 5 give an empty name, not an error.
  EXPECT_EQ(MedalName(0), "");
  EXPECT_EQ(MedalName(6), "");
}

TEST(SavedState, SeedingWritesOnlyAbsentKeysAndNeverLowersProgress) {
  engine::PrefStore store;
  store.SetInt("total_money", 250);
  store.SetString("speedometer_type", "mile/h");
  SeedGlobalKeys(store);
  EXPECT_EQ(store.GetInt("total_money"), 250);
  EXPECT_EQ(store.GetString("speedometer_type"), "mile/h");
  EXPECT_EQ(store.GetInt("currenttruckid"), 1);
  EXPECT_EQ(store.GetInt("selectedtruckid"), 1);
  EXPECT_EQ(store.GetInt("total_driverxp"), 0);
  // The value 0 alone would not show that the key was written, so its presence is checked as well.
  EXPECT_TRUE(store.HasKey("total_driverxp"));
  EXPECT_FLOAT_EQ(store.GetFloat("soundvolume"), 1.0f);
  // The two keys set above plus the four seeded ones.
  EXPECT_EQ(store.Entries().size(), 6u);  // nothing else is written
}

}  // namespace
}  // namespace state
