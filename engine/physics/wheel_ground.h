// Engine-internal: the wheels' ground query. Each wheel gathers what it may touch from the
// broadphase into a box reaching a little ahead along its motion: the triangles of static
// triangle meshes, in world space (looked up in each mesh's MeshGrid), and the other static
// colliders. It gathers again only when a sweep leaves that box, the static colliders change
// or its body's layer mask does. Every sub-step sweeps the wheel's sphere exactly against the
// gathered triangles, and with Bullet's convex cast against the other static colliders and the
// bodies near its truck (trucks, kinematic platforms), which move and so are never cached: a
// truck asks the broadphase for its neighbours once a sub-step, so a wheel's cost does not grow
// with the bodies of the world.
// Included only by engine/physics sources. Main thread only (the physics step).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "engine/physics/mesh_grid.h"
#include "engine/physics/sphere_sweep.h"

namespace engine::physics {

struct BodyRecord;
struct WorldImpl;

// Four boxes, each coordinate of the four side by side, so that a scan tests four boxes with
// one comparison a coordinate. An unused place holds an empty box, which overlaps nothing.
struct GroundBoxes {
  static constexpr int kCount = 4;
  btScalar lo_x[kCount], lo_y[kCount], lo_z[kCount], hi_x[kCount], hi_y[kCount], hi_z[kCount];
};

// What one wheel may touch inside lo..hi. Its vectors keep their capacity, so gathering
// allocates nothing once they have grown.
struct WheelGroundCache {
  uint64_t version = 0;  // WorldImpl::static_version it was gathered at; 0 = never
  uint32_t mask = 0;     // layer mask it was gathered for
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};
  // The gathered triangles: where each comes from, its box and itself, in the same order, the
  // boxes and triangles four to a block.
  struct Source {
    const btCollisionObject* object;
    int index;  // in the mesh, as Bullet reports it
  };
  std::vector<Source> sources;
  std::vector<GroundBoxes> boxes;
  std::vector<SweepTriangles4> faces;
  std::vector<const btCollisionObject*> objects;  // static colliders other than triangle meshes
  // Scratch of a sweep: the triangles its box overlaps, each with the fraction its edges need to
  // be tried (FaceContacts4::edge_bound).
  struct Near {
    uint32_t index;
    btScalar edge_bound;
  };
  std::vector<Near> near;
  int gathers = 0;  // times gathered, for tests and profiling
};

// The bodies a truck's wheels may touch in this sub-step: those whose broadphase box overlaps
// the reach of its wheels, in the world's enable order. Its vector keeps its capacity.
struct NearBodies {
  std::vector<const BodyRecord*> bodies;
};

// Nearest contact of the sweep.
struct WheelGroundHit {
  const btCollisionObject* object = nullptr;
  int child = -1;       // triangle index on a mesh, child index on a body, else -1
  btScalar fraction = 1;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};  // unit, towards the wheel
};

// Finds through the broadphase the bodies other than `self` whose boxes overlap lo..hi and
// that the wheels' sweeps may hit (with colliders, not triggers, layer bit in `mask`).
void FindNearBodies(WorldImpl& impl, const BodyRecord& self, const btVector3& lo,
                    const btVector3& hi, uint32_t mask, NearBodies& out);

// Sweeps a sphere of `radius` from `start` to `end` for the wheels of `self` with the world's
// sweep rules: colliders whose layer bit is in `mask`, never `self`, triggers or bodies without
// colliders. Only ground counts: a contact whose normal makes a dot product below `min_up_dot`
// with `up` (a wall or a truck's side beside the wheel) is passed over for what lies beyond.
// `near` holds what FindNearBodies found for a box holding the sweep's. Gathers into `cache`
// when it is stale or too small for the sweep. False when nothing is hit.
bool SweepWheelGround(WorldImpl& impl, const BodyRecord& self, const NearBodies& near,
                      WheelGroundCache& cache, const btVector3& start, const btVector3& end,
                      btScalar radius, uint32_t mask, const btVector3& up, btScalar min_up_dot,
                      WheelGroundHit& hit);

// True for a static collider made of a triangle mesh, which the exact sweep handles.
bool IsStaticTriangleMesh(const btCollisionObject* object);

// The triangle grid of a static triangle-mesh object, built or rebuilt for its current pose
// when needed; null for any other object.
const MeshGrid* StaticMeshGrid(const btCollisionObject* object);

// Sweeps a sphere of `radius` from `start` to `end` exactly against the triangles of one static
// triangle-mesh object; keeps in `hit` the nearest contact before hit.fraction.
bool SweepStaticTriangleMesh(const btCollisionObject* object, const btVector3& start,
                             const btVector3& end, btScalar radius, WheelGroundHit& hit);

}  // namespace engine::physics
