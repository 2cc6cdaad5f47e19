/*
 * Sets a random local scale at start-up, drawing each axis separately.
 */
#include "endless/effects/random_scaler.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace endless {

void RandomScaler::Reflect(engine::TypeBuilder<RandomScaler>& t) {
  t.Field("minScale", &RandomScaler::minScale);
  t.Field("maxScale", &RandomScaler::maxScale);
}

void RandomScaler::Start() {
  engine::Random& random = engine().random();
  engine::Vec3 scale;
  // Each pair is sorted first, so a minScale above maxScale still gives a valid range.
  for (int i = 0; i < 3; ++i)
    scale[i] = random.Range(std::min(minScale[i], maxScale[i]), std::max(minScale[i], maxScale[i]));
  transform()->set_local_scale(scale);
}

}  // namespace endless
