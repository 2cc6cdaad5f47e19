#include "tracks/grid_placement.h"

#include "engine/core/engine.h"
#include "tracks/circuit_track.h"

namespace tracks {

void GridPlacement::Reflect(engine::TypeBuilder<GridPlacement>& t) {
  t.Field("circuit", &GridPlacement::circuit);
  t.Field("slot", &GridPlacement::slot);
  t.Field("lift", &GridPlacement::lift);
}

void GridPlacement::Awake() {
  if (!circuit) return;
  transform()->SetPositionAndRotation(circuit->GridSlotPosition(slot) + engine::Vec3(0, lift, 0),
                                      circuit->GridSlotRotation(slot));
}

}  // namespace tracks
