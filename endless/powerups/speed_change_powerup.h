// SpeedChangePowerup: the shared run of the timed power-ups (SlowMotion, SpeedBoost).
//
// On pick-up: the countdown pop-up, the credit bonus, then the craft's speedMultiplier eases
// to the kind's factor, holds it, and eases back to 1 (game-time tweens), after which the
// power-up reports itself completed. Cancel removes the running tween (its completion never
// fires) and puts the multiplier back to 1. The tweens are bound to the power-up, so they
// stop with it.
#pragma once

#include "endless/powerups/powerup.h"
#include "endless/tween/tween.h"

namespace endless {

class SpeedChangePowerup : public Powerup {
 public:
  void ApplyPowerup() override;
  void Cancel() override;

  SimpleTween::TweenPtr tween;  // the running multiplier tween, or none

 protected:
  // What a kind asks for, read from its own settings.
  struct Profile {
    float factor;    // multiplier while held
    float hold;      // seconds held at `factor`
    float ease_in;   // seconds to reach `factor`
    float ease_out;  // seconds back to 1
    int credits;     // awarded on pick-up
  };
  virtual Profile profile() const = 0;

 private:
  void StartEaseIn();
  void StartEaseOut();
};

}  // namespace endless
