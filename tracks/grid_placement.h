// GridPlacement: puts its object on a start-grid slot of a circuit when it starts up, so a
// scene need not repeat coordinates the track already knows. Slot 0 is pole position.
#pragma once

#include "engine/core/registry.h"

namespace tracks {

class CircuitTrack;

class GridPlacement : public engine::Component {
  ENGINE_COMPONENT(GridPlacement)
 public:
  engine::Ref<CircuitTrack> circuit;
  int slot = 0;
  float lift = 0.05f;  // metres above the road, so the wheels settle onto it

  void Awake() override;
};

}  // namespace tracks
