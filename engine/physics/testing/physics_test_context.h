// Physics test context: an Engine with a PhysicsWorld, helpers that build floors, boxes and a
// simple four-wheel test vehicle, and a loop that simulates N fixed steps. Shared by the
// physics tests and benchmark; never linked into the game.
// Main thread only.
#pragma once

#include <array>
#include <functional>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"

namespace engine::physics::testing {

// Height of a mesh floor at (x, z).
using HeightField = std::function<float(float x, float z)>;

class PhysicsTestContext {
 public:
  PhysicsTestContext();  // registers the physics components; quiet log
  ~PhysicsTestContext();

  Engine& engine() { return engine_; }
  PhysicsWorld& world() { return world_; }

  // Static box floor whose top face is at y = top, `half` metres each way.
  GameObject* CreateFloor(float top = 0, float half = 100);
  // Static triangle-mesh floor: cells×cells squares of `cell` metres centred on the origin,
  // two triangles each, heights from `height` (flat at 0 when empty).
  GameObject* CreateMeshFloor(int cells, float cell, const HeightField& height = {});
  // Dynamic box of `size` and `mass` at `position`.
  GameObject* CreateBox(const Vec3& position, const Vec3& size = Vec3(1), float mass = 1,
                        const char* name = "Box");
  // Static box collider (no Rigidbody).
  GameObject* CreateStaticBox(const Vec3& position, const Vec3& size, const char* name = "Wall");

  // Runs `steps` frames of exactly one fixed step each.
  void Simulate(int steps);

 private:
  PhysicsWorld world_;  // declared first: outlives the engine's objects
  Engine engine_;
};

// A box-bodied truck with four WheelColliders (front left, front right, rear left, rear right).
struct TestVehicle {
  GameObject* object = nullptr;
  Rigidbody* body = nullptr;
  std::array<WheelCollider*, 4> wheels{};

  // Same inputs on every wheel; steer on the front pair only.
  void Drive(float motor, float brake, float steer = 0);
  float ForwardSpeed() const;  // m/s along the body's forward
};

struct TestVehicleSpec {
  float mass = 4000;          // kg
  Vec3 size{2.4f, 1.0f, 6.0f};  // body box
  float wheel_radius = 0.5f;
  float wheel_mass = 100;
  float suspension = 0.3f;
  float ride_hz = 1.75f;       // sets spring and damper from the sprung mass
  float damping_ratio = 0.4f;
  float center_of_mass_y = 0;  // object-local height of the centre of mass
};

// Builds a vehicle whose wheels rest on ground at height `ground_y` below `xz`.
TestVehicle BuildTestVehicle(Engine& engine, const Vec3& position,
                             const TestVehicleSpec& spec = {});
// Height above the ground at which BuildTestVehicle's body centre rests (roughly).
float TestVehicleRideHeight(const TestVehicleSpec& spec = {});

}  // namespace engine::physics::testing
