/*
 * Adds the pedal and steering wheel component types to the process-wide registry in one call.
 */
#include "engine/input/register_components.h"

#include "engine/core/registry.h"
#include "engine/input/steering_wheel.h"
#include "engine/input/touch_pedal.h"

namespace engine::input {

void RegisterComponents() {
  Registry::Global().Add<TouchPedal>();
  Registry::Global().Add<SteeringWheel>();
}

}  // namespace engine::input
