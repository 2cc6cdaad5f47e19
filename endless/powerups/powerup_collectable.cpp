/*
 * Turns a hit on a pick-up into an active power-up: waking finds the effect and sets the layer,
 * collecting hands the effect on and destroys the pick-up.
 */
#include "endless/powerups/powerup_collectable.h"

#include "endless/powerups/powerup.h"
#include "endless/powerups/powerup_manager.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"

namespace endless {

void PowerupCollectable::Reflect(engine::TypeBuilder<PowerupCollectable>& t) {
  t.Property("powerup", &PowerupCollectable::carried_powerup);
  t.Operation("OnCollected", &PowerupCollectable::OnCollected);
}

void PowerupCollectable::Awake() {
  // Awake rather than Start: a pick-up created this frame may meet the probe before its Start.
  powerup = game_object()->GetComponentInChildren<Powerup>(true);
  game_object()->set_layer(engine::layers::Define(kPowerupLayerName));
}

void PowerupCollectable::OnCollected() {
  // Destruction is queued, so another hit can still arrive; the effect must be handed over only
  // once.
  if (game_object()->destroy_queued()) return;
  Powerup* effect = powerup.get();
  powerup.reset();
  if (!effect) {
    engine::log::Warning("Power-up pick-up " + game_object()->name() + " carries no power-up");
  } else {
    // A child effect must leave the pick-up first, or destroying the pick-up below would take it
    // along.
    effect->transform()->SetParent(nullptr);
    PowerupManager::OnPowerupCollected(effect);
  }
  engine().Destroy(game_object());
}

}  // namespace endless
