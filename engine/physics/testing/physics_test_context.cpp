/*
 * Builds small physics scenes and steps them. The context registers the component types before
 * anything is created, then adds its world to its engine as a system, so each engine frame in
 * Simulate advances the objects the helpers made. The vehicle builder works on whichever engine it
 * is given and fills the wheel array front pair first, an order that steering relies on.
 */
#include "engine/physics/testing/physics_test_context.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/register_components.h"

namespace engine::physics::testing {

PhysicsTestContext::PhysicsTestContext() {
  RegisterComponents();
  log::SetStderrEnabled(false);
  engine_.AddSystem(&world_);
}

PhysicsTestContext::~PhysicsTestContext() { log::SetStderrEnabled(true); }

GameObject* PhysicsTestContext::CreateFloor(float top, float half) {
  GameObject* o = engine_.CreateObject("Floor");
  // The box is 1 thick, so its centre sits half below the top: top = 0 spans y from -1 to 0.
  o->transform().set_position(Vec3(0, top - 0.5f, 0));
  auto* box = o->AddComponent<BoxCollider>();
  box->set_size(Vec3(2 * half, 1, 2 * half));
  return o;
}

GameObject* PhysicsTestContext::CreateMeshFloor(int cells, float cell, const HeightField& h) {
  GameObject* o = engine_.CreateObject("MeshFloor");
  std::vector<Vec3> v;
  std::vector<uint32_t> idx;
  // Centres the grid: 4 cells of 2 run from -4 to 4.
  float origin = -0.5f * cells * cell;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      float px = origin + x * cell, pz = origin + z * cell;
      v.emplace_back(px, h ? h(px, pz) : 0.0f, pz);
    }
  // Rows hold cells + 1 vertices because neighbouring squares share corners; with 2 cells, at(1,
  // 1) is 4.
  auto at = [cells](int x, int z) { return static_cast<uint32_t>(z * (cells + 1) + x); };
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      // Counter-clockwise seen from above, so normals point up.
      idx.insert(idx.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      idx.insert(idx.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  auto* mc = o->AddComponent<MeshCollider>();
  mc->SetTriangles(v, idx);
  return o;
}

GameObject* PhysicsTestContext::CreateBox(const Vec3& position, const Vec3& size, float mass,
                                          const char* name) {
  GameObject* o = engine_.CreateObject(name);
  o->transform().set_position(position);
  auto* rb = o->AddComponent<Rigidbody>();
  rb->set_mass(mass);
  o->AddComponent<BoxCollider>()->set_size(size);
  return o;
}

GameObject* PhysicsTestContext::CreateStaticBox(const Vec3& position, const Vec3& size,
                                                const char* name) {
  GameObject* o = engine_.CreateObject(name);
  o->transform().set_position(position);
  o->AddComponent<BoxCollider>()->set_size(size);
  return o;
}

void PhysicsTestContext::Simulate(int steps) {
  for (int i = 0; i < steps; ++i) engine_.Frame(kFixedStep);
}

void TestVehicle::Drive(float motor, float brake, float steer) {
  for (int i = 0; i < 4; ++i) {
    wheels[i]->motor_torque = motor;
    wheels[i]->brake_torque = brake;
    // Indices 0 and 1 are the front wheels, as BuildTestVehicle places them.
    wheels[i]->steer_angle = i < 2 ? steer : 0.0f;
  }
}

float TestVehicle::ForwardSpeed() const {
  return glm::dot(body->velocity(), object->transform().forward());
}

// With the default spec this gives 0.5 + 0.15 + 0.5 = 1.15.
float TestVehicleRideHeight(const TestVehicleSpec& s) {
  // Body bottom = wheel top of travel; at rest the wheel sits half-way down its travel.
  return 0.5f * s.size.y + 0.5f * s.suspension + s.wheel_radius;
}

TestVehicle BuildTestVehicle(Engine& engine, const Vec3& position, const TestVehicleSpec& s) {
  TestVehicle v;
  v.object = engine.CreateObject("TestVehicle");
  v.object->transform().set_position(position);
  v.body = v.object->AddComponent<Rigidbody>();
  v.body->mass = s.mass;
  v.body->angular_drag = 0.05f;
  v.object->AddComponent<BoxCollider>()->set_size(s.size);
  if (s.center_of_mass_y != 0) v.body->set_center_of_mass(Vec3(0, s.center_of_mass_y, 0));
  float sprung = s.mass / 4;
  float omega = 2 * 3.14159265f * s.ride_hz;
  // Spring rate from the natural frequency, k = m * omega^2, and damping as a fraction of the
  // critical 2 * sqrt(k * m). The defaults carry 1000 kg per wheel at about 11 rad/s, giving k
  // near 121000 and c near 8800.
  float k = sprung * omega * omega;
  float c = 2 * s.damping_ratio * std::sqrt(k * sprung);
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  // Insets the wheels from the body's sides and ends: the default size gives 1.1 and 2.0.
  float half_track = 0.5f * s.size.x - 0.1f, half_base = 0.5f * s.size.z - 1.0f;
  for (int i = 0; i < 4; ++i) {
    GameObject* w = engine.CreateObject(names[i], v.object);
    float x = (i % 2 == 0) ? -half_track : half_track;
    float z = i < 2 ? half_base : -half_base;
    w->transform().set_local_position(Vec3(x, -0.5f * s.size.y, z));
    auto* wc = w->AddComponent<WheelCollider>();
    wc->radius = s.wheel_radius;
    wc->mass = s.wheel_mass;
    wc->suspension_distance = s.suspension;
    wc->spring = k;
    wc->damper = c;
    // Must agree with the half suspension travel assumed in TestVehicleRideHeight.
    wc->target_position = 0.5f;
    wc->forward_friction = {0.4f, 1.0f, 0.8f, 0.6f, 1.0f};
    wc->sideways_friction = {0.25f, 1.0f, 0.6f, 0.7f, 1.0f};
    v.wheels[i] = wc;
  }
  return v;
}

}  // namespace engine::physics::testing
