// Registers the physics layer's component types (Rigidbody, BoxCollider, SphereCollider,
// CapsuleCollider, MeshCollider, WheelCollider) with the global registry. Call once at
// start-up, before any scene loads. Idempotent. The layers are the game's: see layers.h.
#pragma once

namespace engine::physics {

void RegisterComponents();

}  // namespace engine::physics
