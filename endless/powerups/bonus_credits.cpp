/*
 * Awards the credits and shows the gain within ApplyPowerup itself; completion is reported last
 * because the manager answers it by destroying this object.
 */
#include "endless/powerups/bonus_credits.h"

#include "endless/game/game_manager.h"
#include "endless/powerups/powerup_manager.h"

namespace endless {

void BonusCredits::Reflect(engine::TypeBuilder<BonusCredits>& t) {
  ReflectBase(t);
  t.Field("bonusAmount", &BonusCredits::bonusAmount);
}

void BonusCredits::ApplyPowerup() {
  GameManager::AwardCredits(bonusAmount);
  GameManager::ShowInfo(InfoWithAmount(bonusAmount));
  PowerupManager::OnPowerupCompleted(this);
}

}  // namespace endless
