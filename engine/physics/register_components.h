// Registers the physics layer's component types (Rigidbody, BoxCollider, SphereCollider,
// CapsuleCollider, MeshCollider, WheelCollider) with the global registry, and defines the
// "Powerup" layer. Call once at start-up, before any scene loads. Idempotent.
#pragma once

namespace engine::physics {

void RegisterComponents();

}  // namespace engine::physics
