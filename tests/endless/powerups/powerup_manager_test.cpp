/*
 * Drives PowerupManager with a probe power-up that writes each apply and cancel into one shared
 * list, so a test can compare the exact order of calls. Pickup nests block, pick-up and effect,
 * OnCollected hands the effect to the manager, and Frame lets pending destruction finish before
 * references are checked. The manager is reached through static calls, while the fixture makes a
 * new engine and manager object for each test.
 */
#include "endless/powerups/powerup_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "endless/powerups/powerup.h"
#include "endless/powerups/powerup_collectable.h"
#include "endless/powerups/register.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace endless {
namespace {

// A power-up kind that records what the manager asks of it and ends when told to.
class ProbePowerup : public Powerup {
  ENGINE_COMPONENT(ProbePowerup)
 public:
  // Has to be set before the power-up is collected: ApplyPowerup and Cancel use it without a null
  // check.
  std::vector<std::string>* calls = nullptr;
  bool instant = false;  // reports itself completed from ApplyPowerup
  void ApplyPowerup() override {
    calls->push_back("apply " + game_object()->name());
    // Reports completion while ApplyPowerup is still running, so the manager is re-entered from
    // its own apply call.
    if (instant) PowerupManager::OnPowerupCompleted(this);
  }
  void Cancel() override { calls->push_back("cancel " + game_object()->name()); }
};
void ProbePowerup::Reflect(engine::TypeBuilder<ProbePowerup>&) {}

class PowerupManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    endless::powerups::RegisterComponents();
    engine::Registry::Global().Add<ProbePowerup>();
    engine::log::SetStderrEnabled(false);
    manager_ = engine_.CreateObject("PowerupManager")->AddComponent<PowerupManager>();
  }
  void TearDown() override {
    engine_.Shutdown();
    engine::log::SetStderrEnabled(true);
  }
  // A pick-up lying in a block, carrying a probe named `name`.
  PowerupCollectable* Pickup(const std::string& name, bool instant = false) {
    engine::GameObject* block = engine_.CreateObject("block");
    // Made detached so that the probe's fields are filled in before the whole subtree goes live in
    // Activate.
    engine::GameObject* pickup = engine_.CreateDetached("pickup_" + name, nullptr, block);
    engine::GameObject* effect = engine_.CreateDetached(name, nullptr, pickup);
    ProbePowerup* probe = effect->AddComponent<ProbePowerup>();
    probe->calls = &calls_;
    probe->instant = instant;
    PowerupCollectable* c = pickup->AddComponent<PowerupCollectable>();
    engine_.Activate(pickup);
    return c;
  }
  void Frame() { engine_.Frame(1.0 / 60); }

  engine::Engine engine_;
  PowerupManager* manager_ = nullptr;
  // Declared after the engine and so destroyed before it; TearDown shuts the engine down
  // explicitly while the list still exists.
  std::vector<std::string> calls_;
};

TEST_F(PowerupManagerTest, APickedUpPowerUpOutlivesItsPickUpAndBlock) {
  PowerupCollectable* pickup = Pickup("slow");
  engine::GameObject* block = pickup->transform()->parent()->game_object();
  engine::Ref<engine::GameObject> pickup_object = pickup->game_object();
  pickup->OnCollected();
  pickup->OnCollected();  // a second hit in the same frame
  // The effect has left the block by now, so destroying the block takes the pick-up with it but
  // not the power-up.
  engine_.Destroy(block);
  Frame();
  EXPECT_FALSE(pickup_object);
  Powerup* active = PowerupManager::ActivePowerup();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->game_object()->name(), "slow");
  EXPECT_EQ(active->transform()->parent(), nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"apply slow"}));
}

TEST_F(PowerupManagerTest, ANewerPickUpCancelsAndDestroysTheActiveOne) {
  Pickup("slow")->OnCollected();
  engine::Ref<Powerup> slow = PowerupManager::ActivePowerup();
  Pickup("boost")->OnCollected();
  Frame();
  EXPECT_FALSE(slow);
  ASSERT_NE(PowerupManager::ActivePowerup(), nullptr);
  EXPECT_EQ(PowerupManager::ActivePowerup()->game_object()->name(), "boost");
  // The old power-up is cancelled before the new one is applied, so the two effects do not
  // overlap.
  EXPECT_EQ(calls_, (std::vector<std::string>{"apply slow", "cancel slow", "apply boost"}));
  // Collecting the active one again changes nothing.
  PowerupManager::OnPowerupCollected(PowerupManager::ActivePowerup());
  EXPECT_EQ(calls_.size(), 3u);
}

TEST_F(PowerupManagerTest, AnInstantPowerUpLeavesNoneActive) {
  Pickup("slow")->OnCollected();
  Pickup("bonus", /*instant=*/true)->OnCollected();
  Frame();
  EXPECT_EQ(PowerupManager::ActivePowerup(), nullptr);
  // The instant one still ends the active power-up, but gets no cancel of its own because it had
  // already completed.
  EXPECT_EQ(calls_, (std::vector<std::string>{"apply slow", "cancel slow", "apply bonus"}));
  EXPECT_EQ(engine_.Find("bonus"), nullptr);
}

TEST_F(PowerupManagerTest, CancelAllPowerupsEndsTheActiveOneAndIsSafeWithNone) {
  // With nothing active this must add no entry; the list compared at the end holds just the
  // boost's two.
  PowerupManager::CancelAllPowerups();
  Pickup("boost")->OnCollected();
  engine::Ref<Powerup> boost = PowerupManager::ActivePowerup();
  PowerupManager::CancelAllPowerups();
  Frame();
  EXPECT_FALSE(boost);
  EXPECT_EQ(PowerupManager::ActivePowerup(), nullptr);
  EXPECT_EQ(calls_, (std::vector<std::string>{"apply boost", "cancel boost"}));
}

}  // namespace
}  // namespace endless
