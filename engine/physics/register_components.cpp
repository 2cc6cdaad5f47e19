/*
 * Adds the rigid body, the four collider shapes and the wheel to the one global registry, so that
 * every caller fills the same table.
 */
#include "engine/physics/register_components.h"

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine::physics {

void RegisterComponents() {
  Registry& r = Registry::Global();
  r.Add<Rigidbody>();
  r.Add<BoxCollider>();
  r.Add<SphereCollider>();
  r.Add<CapsuleCollider>();
  r.Add<MeshCollider>();
  r.Add<WheelCollider>();
}

}  // namespace engine::physics
