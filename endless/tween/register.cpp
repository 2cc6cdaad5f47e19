/*
 * Adds the tween runner's component type to the global registry.
 */
#include "endless/tween/register.h"

#include "endless/tween/simple_tweener.h"

namespace SimpleTween {

void RegisterComponents() {
  engine::Registry::Global().Add<SimpleTweener>();
}

}  // namespace SimpleTween
