/*
 * Exposes the boost's settings, with separate times for easing in and out; the defaults give a run
 * of 0.5 + 2 + 1 = 3.5 seconds.
 */
#include "endless/powerups/speed_boost.h"

namespace endless {

void SpeedBoost::Reflect(engine::TypeBuilder<SpeedBoost>& t) {
  ReflectBase(t);
  t.Field("boostAmount", &SpeedBoost::boostAmount);
  t.Field("boostTime", &SpeedBoost::boostTime);
  t.Field("fadeInTime", &SpeedBoost::fadeInTime);
  t.Field("fadeOutTime", &SpeedBoost::fadeOutTime);
  t.Field("creditBonus", &SpeedBoost::creditBonus);
}

}  // namespace endless
