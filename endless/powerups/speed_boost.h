// SpeedBoost: speeds the floor up for a while.
// With the defaults it eases to 1.3 in 0.5 s, holds 2 s and eases back in 1 s.
#pragma once

#include "endless/powerups/speed_change_powerup.h"

namespace endless {

class SpeedBoost : public SpeedChangePowerup {
  ENGINE_COMPONENT(SpeedBoost)
 public:
  float boostAmount = 1.3f;  // multiplier while active
  float boostTime = 2.0f;    // seconds held at boostAmount
  float fadeInTime = 0.5f;   // seconds to reach boostAmount
  float fadeOutTime = 1.0f;  // seconds back to 1
  int creditBonus = 500;     // credits on pick-up

 protected:
  Profile profile() const override {
    return {boostAmount, boostTime, fadeInTime, fadeOutTime, creditBonus};
  }
};

}  // namespace endless
