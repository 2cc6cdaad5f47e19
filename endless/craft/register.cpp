#include "endless/craft/register.h"

#include "endless/craft/player_control.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"

namespace endless::craft {

void RegisterComponents() {
  // Power-ups carry their colliders on this layer; the craft's probe collects what it hits there.
  engine::layers::Define("Powerup");
  engine::Registry::Global().Add<PlayerControl>();
}

}  // namespace endless::craft
