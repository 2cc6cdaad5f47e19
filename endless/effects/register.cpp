/*
 * Adds the mode's small effect components to the engine's global registry; no instance is created
 * or started here.
 */
#include "endless/effects/register.h"

#include "endless/effects/random_scaler.h"
#include "endless/effects/slide_motion.h"
#include "endless/effects/uv_scroller.h"

namespace endless::effects {

void RegisterComponents() {
  engine::Registry::Global().Add<UVScroller>();
  engine::Registry::Global().Add<RandomScaler>();
  engine::Registry::Global().Add<SlideMotion>();
}

}  // namespace endless::effects
