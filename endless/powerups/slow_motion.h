// SlowMotion: slows the floor (and halves the change in steering) for a while.
// With the defaults it eases to 0.4 in 0.4 s, holds 2 s and eases back in 0.4 s.
#pragma once

#include "endless/powerups/speed_change_powerup.h"

namespace endless {

class SlowMotion : public SpeedChangePowerup {
  ENGINE_COMPONENT(SlowMotion)
 public:
  float speedFactor = 0.4f;  // multiplier while active
  float duration = 2.0f;     // seconds held at speedFactor
  float fadeTime = 0.4f;     // seconds to ease in and out
  int creditBonus = 200;     // credits on pick-up

 protected:
  Profile profile() const override {
    return {speedFactor, duration, fadeTime, fadeTime, creditBonus};
  }
};

}  // namespace endless
