// Registers the input layer's component types (TouchPedal, SteeringWheel) with the global
// registry. Call once at start-up, before any scene loads. Idempotent.
#pragma once

namespace engine::input {

void RegisterComponents();

}  // namespace engine::input
