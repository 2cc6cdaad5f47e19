// Engine-internal: a uniform grid over the world-space triangles of one static triangle mesh,
// so that the wheels' ground gathers and the bodies' broad contact checks find the triangles
// near a box by direct lookup instead of walking Bullet's mesh tree. Built once per collider
// pose (again when the collider moves), in one pass over the mesh.
// Included only by engine/physics sources and their tests. Main thread only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/physics/sphere_sweep.h"

namespace engine::physics {

// One triangle of a static mesh, in world space, with its box.
struct GroundTriangle {
  SweepTriangle triangle;
  btVector3 lo, hi;
  const btCollisionObject* object;
  int index;  // triangle index in the mesh, as Bullet reports it
};

class MeshGrid {
 public:
  // (Re)builds from `object`, a collision object with a btBvhTriangleMeshShape, at its current
  // world transform.
  void Build(const btCollisionObject* object);
  // True when built for `object` at its current world transform.
  bool Fresh(const btCollisionObject* object) const;

  // Calls fn(const GroundTriangle&) once for each triangle whose box overlaps lo..hi; a
  // visitor returning bool stops the walk by returning false.
  template <typename Fn>
  void ForEachOverlapping(const btVector3& lo, const btVector3& hi, Fn&& fn) const;
  // True when some triangle may lie within the box lo..hi: its box overlaps and its plane
  // crosses the box. False means no triangle comes nearer than the box's surface.
  bool AnyTouching(const btVector3& lo, const btVector3& hi) const;

  const std::vector<GroundTriangle>& triangles() const { return triangles_; }
  float cell_size() const { return cell_; }

 private:
  int CellX(btScalar x) const;
  int CellZ(btScalar z) const;

  const btCollisionObject* object_ = nullptr;
  btTransform pose_ = btTransform::getIdentity();
  std::vector<GroundTriangle> triangles_;
  btScalar x0_ = 0, z0_ = 0, inv_cell_ = 1;
  float cell_ = 1;
  int nx_ = 0, nz_ = 0;
  // A triangle's box next to its index, so that a lookup rejects without touching the triangle.
  struct Item {
    btScalar lo_x, lo_y, lo_z, hi_x, hi_y, hi_z;
    uint32_t triangle;
  };
  std::vector<uint32_t> cell_start_;  // nx·nz + 1 offsets into items_
  std::vector<Item> items_;           // cell by cell
};

inline int MeshGrid::CellX(btScalar x) const {
  btScalar c = (x - x0_) * inv_cell_;
  return c <= 0 ? 0 : c >= nx_ - 1 ? nx_ - 1 : static_cast<int>(c);
}

inline int MeshGrid::CellZ(btScalar z) const {
  btScalar c = (z - z0_) * inv_cell_;
  return c <= 0 ? 0 : c >= nz_ - 1 ? nz_ - 1 : static_cast<int>(c);
}

template <typename Fn>
void MeshGrid::ForEachOverlapping(const btVector3& lo, const btVector3& hi, Fn&& fn) const {
  if (triangles_.empty()) return;
  const int ix0 = CellX(lo.x()), ix1 = CellX(hi.x()), iz0 = CellZ(lo.z()), iz1 = CellZ(hi.z());
  for (int iz = iz0; iz <= iz1; ++iz) {
    for (int ix = ix0; ix <= ix1; ++ix) {
      const uint32_t cell = static_cast<uint32_t>(iz * nx_ + ix);
      for (uint32_t k = cell_start_[cell], end = cell_start_[cell + 1]; k < end; ++k) {
        const Item& b = items_[k];
        if (b.lo_x > hi.x() || b.hi_x < lo.x() || b.lo_y > hi.y() || b.hi_y < lo.y() ||
            b.lo_z > hi.z() || b.hi_z < lo.z())
          continue;
        // A triangle spans several cells: report it only from the cell holding the low corner
        // of its overlap with the box.
        if (CellX(std::max(b.lo_x, lo.x())) != ix || CellZ(std::max(b.lo_z, lo.z())) != iz)
          continue;
        const GroundTriangle& t = triangles_[b.triangle];
        if constexpr (std::is_same_v<decltype(fn(t)), bool>) {
          if (!fn(t)) return;
        } else {
          fn(t);
        }
      }
    }
  }
}

}  // namespace engine::physics
