// The power-up kinds in a running endless scene: credits, messages and the craft's speed
// multiplier over time, one active power-up at a time.
#include <gtest/gtest.h>

#include <string>

#include "endless/powerups/bonus_credits.h"
#include "endless/powerups/powerup_manager.h"
#include "endless/powerups/register.h"
#include "endless/powerups/slow_motion.h"
#include "endless/powerups/speed_boost.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "tests/endless/game/endless_scene.h"

namespace endless {
namespace {

// Runs the power-up kinds against the endless scene and GameManager, with time advanced by
// scene_.Seconds. PickUp skips the collectable and gives the effect straight to the manager, so
// credits, message and multiplier can be read right after it returns.
class TimedPowerupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    powerups::RegisterComponents();
    scene_.engine().CreateObject("PowerupManager")->AddComponent<PowerupManager>();
    scene_.Seconds(0.1);
    scene_.StartRun();
    ASSERT_EQ(GameManager::CurrentState(), GameState::Playing);
  }
  // Picks up a fresh power-up of kind T, as a pick-up hands it over.
  template <class T>
  T* PickUp() {
    T* p = scene_.engine().CreateObject("effect")->AddComponent<T>();
    PowerupManager::OnPowerupCollected(p);
    return p;
  }
  float Multiplier() const { return scene_.player->speedMultiplier; }
  std::string Message() const { return scene_.popup->text->text; }
  float CountdownFill() const {
    // The bar's fill is its horizontal scale: 1 is full and 0 is empty.
    return scene_.popup->countdownProgress->transform()->local_scale().x;
  }

  testing::EndlessScene scene_;
};

TEST_F(TimedPowerupsTest, SlowMotionEasesHoldsAndReturnsWhileTheBarEmpties) {
  PickUp<SlowMotion>();
  EXPECT_EQ(GameManager::CreditsThisRace(), 200);
  // No infoText was set, so the message is just the separating space and the amount.
  EXPECT_EQ(Message(), " +200");
  scene_.Seconds(0.3);
  EXPECT_GT(Multiplier(), 0.4f);
  EXPECT_LT(Multiplier(), 1.0f);
  EXPECT_NEAR(CountdownFill(), 1.0f, 1e-4) << "the bar waits for the fade-in";
  scene_.Seconds(0.2);  // 0.5 s
  EXPECT_FLOAT_EQ(Multiplier(), 0.4f);
  scene_.Seconds(1.0);  // 1.5 s: half the hold
  EXPECT_FLOAT_EQ(Multiplier(), 0.4f);
  // A bar running from 0.4 s to 2.4 s has 0.9 of its 2.0 s left at 1.5 s, which is 0.45.
  EXPECT_NEAR(CountdownFill(), 0.45f, 0.05f);
  scene_.Seconds(0.85);  // 2.35 s: the hold ends at 2.4 s
  EXPECT_FLOAT_EQ(Multiplier(), 0.4f);
  scene_.Seconds(0.25);  // 2.6 s
  EXPECT_GT(Multiplier(), 0.4f);
  EXPECT_LT(Multiplier(), 1.0f);
  // The power-up stays active while the speed eases back and is released once the multiplier is 1
  // again.
  EXPECT_NE(PowerupManager::ActivePowerup(), nullptr);
  scene_.Seconds(0.25);  // 2.85 s
  EXPECT_FLOAT_EQ(Multiplier(), 1.0f);
  EXPECT_NEAR(CountdownFill(), 0.0f, 1e-4);
  EXPECT_EQ(PowerupManager::ActivePowerup(), nullptr);
}

TEST_F(TimedPowerupsTest, SpeedBoostEasesToItsAmountHoldsAndReturns) {
  PickUp<SpeedBoost>()->infoText = "SPEED BOOST";
  EXPECT_EQ(GameManager::CreditsThisRace(), 500);
  // Times count from the pick-up and both bounds are inclusive; an equal pair asks for that exact
  // value, within 1e-5.
  struct Sample {
    double at;
    float low, high;
  } samples[] = {{0.25, 1.05f, 1.29f},
                 {0.55, 1.3f, 1.3f},
                 {2.45, 1.3f, 1.3f},
                 {3.0, 1.01f, 1.29f},
                 {3.6, 1.0f, 1.0f}};
  double now = 0;
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.at);
    // Samples are absolute, so only the difference is stepped: 0.25, 0.3, 1.9, 0.55 and 0.6 s. The
    // rows must stay in ascending order.
    scene_.Seconds(s.at - now);
    now = s.at;
    EXPECT_GE(Multiplier(), s.low - 1e-5f);
    EXPECT_LE(Multiplier(), s.high + 1e-5f);
  }
  EXPECT_EQ(PowerupManager::ActivePowerup(), nullptr);
}

TEST_F(TimedPowerupsTest, ABoostDuringASlowMotionStartsFromOne) {
  PickUp<SlowMotion>();
  scene_.Seconds(1.0);
  ASSERT_FLOAT_EQ(Multiplier(), 0.4f);
  engine::Ref<Powerup> slow = PowerupManager::ActivePowerup();
  PickUp<SpeedBoost>();
  EXPECT_FALSE(slow);
  // Cancelling puts the multiplier back at once, without easing, so the boost climbs from 1 and
  // not from 0.4.
  EXPECT_FLOAT_EQ(Multiplier(), 1.0f);
  scene_.Seconds(0.6);
  EXPECT_FLOAT_EQ(Multiplier(), 1.3f);
  EXPECT_EQ(GameManager::CreditsThisRace(), 700);
}

TEST_F(TimedPowerupsTest, GameOverDuringABoostPutsTheMultiplierBack) {
  engine::Ref<Powerup> boost = PickUp<SpeedBoost>();
  scene_.Seconds(1.0);
  ASSERT_FLOAT_EQ(Multiplier(), 1.3f);
  GameManager::OnGameOver();
  EXPECT_FALSE(boost);
  EXPECT_FLOAT_EQ(Multiplier(), 1.0f);
  // Four seconds after the pick-up is past the boost's whole course, so a tween left behind by the
  // cancel would have shown itself.
  scene_.Seconds(3.0);
  EXPECT_FLOAT_EQ(Multiplier(), 1.0f);
  EXPECT_EQ(PowerupManager::ActivePowerup(), nullptr);
}

TEST_F(TimedPowerupsTest, ACreditBonusIsMultipliedButShowsItsOwnAmount) {
  GameManager::SetCreditMultiplier(1.5f);
  PickUp<SlowMotion>();
  scene_.Seconds(1.0);
  // Built by hand instead of through PickUp so that infoText is set before the hand-over, as the
  // message shown then includes it.
  BonusCredits* bonus = scene_.engine().CreateObject("effect")->AddComponent<BonusCredits>();
  bonus->infoText = "CREDIT BONUS";
  PowerupManager::OnPowerupCollected(bonus);
  // The multiplier applies to both awards: 200 x 1.5 = 300 and 500 x 1.5 = 750. The message keeps
  // the plain 500.
  EXPECT_EQ(GameManager::CreditsThisRace(), 300 + 750);
  EXPECT_EQ(Message(), "CREDIT BONUS +500");
  EXPECT_FLOAT_EQ(Multiplier(), 1.0f) << "the bonus ended the slow motion";
  EXPECT_EQ(PowerupManager::ActivePowerup(), nullptr);
}

}  // namespace
}  // namespace endless
