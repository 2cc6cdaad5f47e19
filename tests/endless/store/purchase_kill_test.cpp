#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "endless/store/register.h"
#include "endless/store/shop_item.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace endless {
namespace {

constexpr int kStartCredits = 2'000'000'000;

class PurchaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    endless::store::RegisterComponents();
    engine::log::SetStderrEnabled(false);
    engine::log::ClearCapture();
    dir_ = std::filesystem::temp_directory_path() /
           ("endless_purchase_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "prefs.db").string();
  }
  void TearDown() override {
    engine::log::SetStderrEnabled(true);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string path_;
};

// A child process buys one-credit items as fast as it can until it is killed; whatever the
// moment of the kill, the store it leaves holds every credit either in the balance or in
// the count.
TEST_F(PurchaseTest, AKillAtAnyMomentNeverSplitsAPurchase) {
  {
    engine::PrefStore store(path_);
    ASSERT_TRUE(store.IsPersistent());
    store.SetInt("TotalCredits", kStartCredits);
    ASSERT_TRUE(store.Flush());
  }
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> delay_ms(300, 900);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      engine::PrefStore store(path_);
      if (!store.IsPersistent()) _exit(1);
      engine::Engine engine;
      engine.AddSystem(&store);
      engine::GameObject* o = engine.CreateDetached("fuel", nullptr, nullptr);
      ShopItem* item = o->AddComponent<ShopItem>();
      item->itemID = "fuel";
      item->cost = 1;
      item->maxInventoryCount = kStartCredits;
      engine.Activate(o);
      // Each purchase is a frame of the game: the store closes its group at the frame's end.
      for (;;) {
        if (!item->TryPurchase()) _exit(3);
        store.CloseGroup();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the buyer stopped early with status " << status;

    engine::PrefStore store(path_);
    ASSERT_TRUE(store.IsPersistent());
    const int credits = store.GetInt("TotalCredits");
    const int count = store.GetInt("fuel");
    EXPECT_EQ(credits + count, kStartCredits) << credits << " credits, " << count << " bought";
    EXPECT_GT(count, 0) << "nothing was bought before the kill";
    store.Flush();
  }
}

}  // namespace
}  // namespace endless
