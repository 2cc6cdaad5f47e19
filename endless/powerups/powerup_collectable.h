// PowerupCollectable: the pick-up lying in a block, with a collider and a visible model.
//
// When it wakes it takes the Powerup on its object or a descendant and moves its object to
// the "Powerup" collision layer, so the craft's probe tells it from an obstacle. The craft
// calls OnCollected when its probe hits it.
#pragma once

#include <string_view>

#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace endless {

class Powerup;

// The collision layer of every pick-up.
inline constexpr std::string_view kPowerupLayerName = "Powerup";

class PowerupCollectable : public engine::Component {
  ENGINE_COMPONENT(PowerupCollectable)
 public:
  engine::Ref<Powerup> powerup;  // the effect it carries, found when it wakes
  Powerup* carried_powerup() const { return powerup.get(); }

  // Detaches the power-up (it outlives the pick-up and its block), hands it to the
  // PowerupManager and destroys the pick-up. A second call in the same frame does nothing.
  void OnCollected();

  void Awake() override;
};

}  // namespace endless
