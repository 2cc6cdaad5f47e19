// BonusCredits: an instant power-up that awards credits and ends at once.
#pragma once

#include "endless/powerups/powerup.h"

namespace endless {

class BonusCredits : public Powerup {
  ENGINE_COMPONENT(BonusCredits)
 public:
  int bonusAmount = 500;  // credits awarded (the run's credit multiplier applies)

  // Awards the credits, shows infoText + " +" + bonusAmount, then reports itself completed.
  void ApplyPowerup() override;
  // Nothing to undo.
  void Cancel() override {}
};

}  // namespace endless
