/*
 * Checks buying, owning and using up shop items against a preference store attached to an engine.
 * The balance lives under "TotalCredits" and each item's count under its itemID, so the tests seed
 * raw preferences, act through a ShopItem and read the raw values back. Items hold no private
 * count, which is why several built with one id agree. Warnings are counted from the captured log,
 * cleared before each test.
 */
#include "endless/store/shop_item.h"

#include <gtest/gtest.h>

#include <string>

#include "endless/store/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace endless {
namespace {

class ShopItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    endless::store::RegisterComponents();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    engine.AddSystem(&prefs);
  }
  void TearDown() override { engine::log::SetStderrEnabled(true); }
  ShopItem* Item(const std::string& id, int cost, int max = 1, bool consumable = false,
                 bool by_default = false) {
    // Created detached so that id, price and limits are in place before Activate brings the item
    // to life.
    engine::GameObject* o = engine.CreateDetached("item_" + id, nullptr, nullptr);
    ShopItem* item = o->AddComponent<ShopItem>();
    item->itemID = id;
    item->cost = cost;
    item->maxInventoryCount = max;
    item->isConsumable = consumable;
    item->ownByDefault = by_default;
    engine.Activate(o);
    return item;
  }
  // Counts the captured lines of every level except info; each comparison adds 0 or 1.
  int WarningLines() const {
    int n = 0;
    for (const auto& line : engine::log::CapturedLines())
      n += line.level != engine::LogLevel::kInfo;
    return n;
  }

  // The engine is given a pointer to this store, so it is declared first and destroyed last.
  engine::PrefStore prefs;
  engine::Engine engine;
};

TEST_F(ShopItemTest, PurchaseNeedsTheCreditsAndRoomInTheInventory) {
  // The first four numbers and the flag describe the attempt; the last two are the balance and
  // count it must leave. A refused purchase changes neither.
  struct Case {
    int credits, cost, count, max;
    bool bought;
    int credits_after, count_after;
  } cases[] = {
      {999, 1000, 0, 1, false, 999, 0},    // one credit short
      {1000, 1000, 0, 1, true, 0, 1},      // exactly the price
      {5000, 1000, 1, 1, false, 5000, 1},  // already full
      {5000, 1000, 1, 3, true, 4000, 2},   // room for more copies
      {0, 0, 0, 1, true, 0, 1},            // a free item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.credits) + " credits, cost " + std::to_string(c.cost));
    prefs.SetInt("TotalCredits", c.credits);
    prefs.SetInt("thing", c.count);
    // Every row makes another item with the same id; the count comes from the preference seeded
    // just above, so earlier rows do not leak in.
    ShopItem* item = Item("thing", c.cost, c.max);
    EXPECT_EQ(item->TryPurchase(), c.bought);
    EXPECT_EQ(prefs.GetInt("TotalCredits"), c.credits_after);
    EXPECT_EQ(prefs.GetInt("thing"), c.count_after);
    EXPECT_EQ(item->IsOwned(), c.count_after > 0);
  }
}

TEST_F(ShopItemTest, HostileSavedValuesAreRepairedWithOneLine) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*store)(engine::PrefStore&);
    int count;
  } cases[] = {
      {"negative", [](engine::PrefStore& p) { p.SetInt("thing", -4); }, 0},
      {"above the limit", [](engine::PrefStore& p) { p.SetInt("thing", 99); }, 2},
      {"a float", [](engine::PrefStore& p) { p.SetFloat("thing", 1.75f); }, 1},
      {"a number as text", [](engine::PrefStore& p) { p.SetString("thing", "2"); }, 2},
      {"text", [](engine::PrefStore& p) { p.SetString("thing", "lots"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.store(prefs);
    // Cleared after the bad value is written, so that the line counted below comes from the item's
    // repair.
    engine::log::ClearCapture();
    // With a limit of 2, a count of -4 becomes 0, 99 becomes 2, 1.75 loses its fraction and gives
    // 1, the text "2" is read as 2, and "lots" gives 0.
    ShopItem* item = Item("thing", 10, 2);
    EXPECT_EQ(item->Count(), c.count);
    // The second read meets the repaired value and must not warn again.
    EXPECT_EQ(item->Count(), c.count);
    // The repair is written back as an integer, not just applied to the returned count.
    EXPECT_EQ(prefs.TypeOf("thing"), engine::PrefType::kInt);
    EXPECT_EQ(prefs.GetInt("thing"), c.count);
    EXPECT_EQ(WarningLines(), 1);
  }
}

TEST_F(ShopItemTest, ANegativeOrMistypedBalanceBuysNothing) {
  ShopItem* item = Item("thing", 0);
  prefs.SetInt("TotalCredits", -500);
  EXPECT_TRUE(item->TryPurchase());  // a free item needs no balance
  // The negative balance is treated as nothing and stored as 0, so a free purchase does not carry
  // the debt on.
  EXPECT_EQ(prefs.GetInt("TotalCredits"), 0);
  ShopItem* dear = Item("dear", 10);
  prefs.SetString("TotalCredits", "a lot");
  EXPECT_FALSE(dear->CanAfford());
  EXPECT_FALSE(dear->TryPurchase());
  EXPECT_EQ(prefs.GetInt("TotalCredits"), 0);
  EXPECT_EQ(prefs.GetInt("dear"), 0);
  // A balance saved as a float keeps its whole credits.
  prefs.SetFloat("TotalCredits", 25.9f);
  EXPECT_TRUE(dear->TryPurchase());
  // 25.9 counts as 25 whole credits, and 25 - 10 leaves 15.
  EXPECT_EQ(prefs.GetInt("TotalCredits"), 15);
}

TEST_F(ShopItemTest, RunStartsGrantApplyAndUseUpCopies) {
  ShopItem* consumable = Item("boost", 100, 2, /*consumable=*/true);
  ShopItem* kept = Item("kept", 100, 1);
  ShopItem* free_item = Item("free", 100, 1, false, /*by_default=*/true);
  prefs.SetInt("boost", 2);
  prefs.SetInt("kept", 1);
  EXPECT_EQ(free_item->Count(), 1) << "a default item is owned from the start";
  // One run more than there are copies: the consumable goes 2, 1, 0 and must then stay at 0, while
  // the kept item is not used up.
  for (int run = 0; run < 3; ++run) {
    consumable->OnGameStarted();
    kept->OnGameStarted();
    free_item->OnGameStarted();
  }
  EXPECT_EQ(consumable->Count(), 0);
  EXPECT_EQ(kept->Count(), 1);
  EXPECT_EQ(free_item->Count(), 1);
  // Cleared, a default item comes back at the next run start.
  free_item->RemoveFromInventory();
  EXPECT_EQ(prefs.GetInt("free"), 0);
  free_item->OnGameStarted();
  EXPECT_EQ(prefs.GetInt("free"), 1);
}

TEST_F(ShopItemTest, ItemsWithOneIdShareTheirCount) {
  prefs.SetInt("TotalCredits", 300);
  ShopItem* a = Item("twin", 100, 2);
  ShopItem* b = Item("twin", 100, 2);
  EXPECT_TRUE(a->TryPurchase());
  EXPECT_EQ(b->Count(), 1);
  EXPECT_TRUE(b->TryPurchase());
  EXPECT_TRUE(a->IsInventoryFull());
  // The 100 credits left would pay for a third copy; it is refused because both items see the
  // shared count at its limit of 2.
  EXPECT_FALSE(a->TryPurchase());
  EXPECT_EQ(prefs.GetInt("TotalCredits"), 100);
}

}  // namespace
}  // namespace endless
