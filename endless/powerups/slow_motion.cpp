/*
 * Exposes the slow-down's settings, which profile() reads afresh at each stage, so a change made
 * during the ease-in still affects the hold and ease-out.
 */
#include "endless/powerups/slow_motion.h"

namespace endless {

void SlowMotion::Reflect(engine::TypeBuilder<SlowMotion>& t) {
  ReflectBase(t);
  t.Field("speedFactor", &SlowMotion::speedFactor);
  t.Field("duration", &SlowMotion::duration);
  t.Field("fadeTime", &SlowMotion::fadeTime);
  t.Field("creditBonus", &SlowMotion::creditBonus);
}

}  // namespace endless
