// RandomScaler: gives each copy of a template its own size (pillars of varied heights).
//
// Once, at start-up, the local scale becomes (a, b, c), each drawn uniformly between the same
// components of minScale and maxScale from the engine's seeded randomness (--seed fixes it).
// Main thread only.
#pragma once

#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace endless {

class RandomScaler : public engine::Component {
  ENGINE_COMPONENT(RandomScaler)
 public:
  engine::Vec3 minScale{1, 1, 1};
  engine::Vec3 maxScale{1, 1, 1};

  void Start() override;
};

}  // namespace endless
