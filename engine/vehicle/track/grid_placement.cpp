/*
 * Moves its object onto a circuit's grid slot once, in Awake; with no circuit set, the object
 * stays where it is.
 */
#include "engine/vehicle/track/grid_placement.h"

#include "engine/core/engine.h"
#include "engine/vehicle/track/circuit_track.h"

namespace engine::vehicle::track {

void GridPlacement::Reflect(TypeBuilder<GridPlacement>& t) {
  t.Field("circuit", &GridPlacement::circuit);
  t.Field("slot", &GridPlacement::slot);
  t.Field("lift", &GridPlacement::lift);
}

void GridPlacement::Awake() {
  if (!circuit) return;
  // The lift is added along world Y, whatever the slot's rotation.
  transform()->SetPositionAndRotation(circuit->GridSlotPosition(slot) + Vec3(0, lift, 0),
                                      circuit->GridSlotRotation(slot));
}

}  // namespace engine::vehicle::track
