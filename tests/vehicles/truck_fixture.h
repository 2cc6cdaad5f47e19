// A physics test world with one truck: the physics test vehicle plus a CarController wired
// to its four wheels (0, 1 front; 2, 3 rear), ready for Move.
#pragma once

#include <cfloat>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/testing/physics_test_context.h"
#include "engine/physics/wheel_collider.h"
#include "vehicles/car_controller.h"
#include "vehicles/register.h"

namespace vehicles::testing {

struct Truck {
  engine::physics::testing::TestVehicle vehicle;
  CarController* car = nullptr;
  engine::physics::WheelCollider* wheel(int i) const { return vehicle.wheels[i]; }
};

inline Truck MakeTruck(engine::physics::testing::PhysicsTestContext& ctx,
                       const engine::Vec3& position = {0, 0, 0}) {
  vehicles::RegisterComponents();
  Truck t;
  t.vehicle = engine::physics::testing::BuildTestVehicle(ctx.engine(), position);
  t.car = t.vehicle.object->AddComponent<CarController>();
  for (int i = 0; i < 4; ++i) t.car->m_WheelColliders[i] = t.vehicle.wheels[i];
  t.car->m_MaximumSteerAngle = 30;
  t.car->m_FullTorqueOverAllWheels = 2000;
  t.car->m_ReverseTorque = 500;
  t.car->m_BrakeTorque = 8000;
  t.car->m_SlipLimit = 0.4f;
  t.car->m_Topspeed = 100;
  return t;
}

}  // namespace vehicles::testing
