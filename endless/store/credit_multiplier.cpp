/*
 * Hands this item's factor to the game manager when applied, as the plain value rather than a
 * product with an earlier one.
 */
#include "endless/store/credit_multiplier.h"

#include "endless/game/game_manager.h"

namespace endless {

void CreditMultiplier::Reflect(engine::TypeBuilder<CreditMultiplier>& t) {
  ReflectBase(t);
  t.Field("creditMultiplier", &CreditMultiplier::creditMultiplier);
}

void CreditMultiplier::Apply() {
  GameManager::SetCreditMultiplier(creditMultiplier);
}

}  // namespace endless
