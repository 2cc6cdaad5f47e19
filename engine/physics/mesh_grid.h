// Engine-internal: a uniform grid over the world-space triangles of one static triangle mesh,
// so that the wheels' ground gathers and the bodies' broad contact checks find the triangles
// near a box by direct lookup instead of walking Bullet's mesh tree. Built once per collider
// pose (again when the collider moves), in one pass over the mesh.
// The grid keeps triangle numbers cell by cell and a coarse box round each triangle (16-bit
// steps over the mesh's extent, rounded outward); a triangle whose coarse box meets a lookup is
// read from the mesh's own arrays (shared with Bullet) and put in world space as Bullet would,
// then tested exactly. A mesh costs a few tens of bytes per triangle here, plus a small
// direct-mapped cache of triangles already put in world space (the wheels of nearby trucks look
// up the same ones again and again), bounded whatever the mesh's size. The mesh must outlive the
// grid, or the grid be Cleared first.
// Included only by engine/physics sources and their tests. Main thread only.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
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
  // Forgets the mesh (for a shape about to be freed): not Fresh for any object afterwards.
  void Clear();
  // True when built for `object` at its current world transform.
  bool Fresh(const btCollisionObject* object) const;

  // Calls fn(const GroundTriangle&) once for each triangle whose box overlaps lo..hi; a
  // visitor returning bool stops the walk by returning false. The triangle passed lives only
  // for the call. A box with a NaN corner (a body whose motion blew up) overlaps nothing.
  template <typename Fn>
  void ForEachOverlapping(const btVector3& lo, const btVector3& hi, Fn&& fn) const;
  // True when some triangle may lie within the box lo..hi: its box overlaps and its plane
  // crosses the box. False means no triangle comes nearer than the box's surface.
  bool AnyTouching(const btVector3& lo, const btVector3& hi) const;

  // Triangles of the mesh; Triangle(i) is the i-th, counted across the mesh's parts in order.
  uint32_t triangle_count() const { return triangle_count_; }
  GroundTriangle Triangle(uint32_t i) const;
  float cell_size() const { return cell_; }

 private:
  // One part of the mesh's arrays, as Bullet's mesh interface hands them out.
  struct Part {
    const unsigned char* vertices = nullptr;
    int vertex_stride = 0;
    const unsigned char* indices = nullptr;
    int index_stride = 0;
    bool short_indices = false;  // 16-bit, else 32-bit
    uint32_t first = 0;          // number of this part's first triangle
  };
  // A box in 16-bit steps over the mesh's extent, holding the box it was made from.
  struct CoarseBox {
    uint16_t lo[3], hi[3];
  };
  int CellX(btScalar x) const;
  int CellZ(btScalar z) const;
  CoarseBox Coarse(const btVector3& lo, const btVector3& hi) const;
  // World-space corners of triangle `i` (its part's own index in `index`), as Bullet reads them.
  void Corners(uint32_t i, btVector3& a, btVector3& b, btVector3& c, int& index) const;
  // Triangle `i` in world space with its box, from the cache of decoded triangles.
  const GroundTriangle& Decoded(uint32_t i) const;
  // A slot of that cache: `number` is the triangle it holds, kNoTriangle when empty.
  static constexpr uint32_t kNoTriangle = 0xffffffffu;
  struct DecodedSlot {
    uint32_t number = kNoTriangle;
    GroundTriangle triangle;
  };

  const btCollisionObject* object_ = nullptr;
  btTransform pose_ = btTransform::getIdentity();
  btVector3 scaling_{1, 1, 1};
  std::vector<Part> parts_;
  uint32_t triangle_count_ = 0;
  btScalar x0_ = 0, z0_ = 0, inv_cell_ = 1;
  float cell_ = 1;
  int nx_ = 0, nz_ = 0;
  std::vector<uint32_t> cell_start_;  // nx·nz + 1 offsets into items_
  std::vector<uint32_t> items_;       // triangle numbers, cell by cell, in the mesh tree's order
  btVector3 origin_{0, 0, 0}, steps_{0, 0, 0};  // coarse value = (x - origin) * steps
  std::vector<CoarseBox> coarse_;               // by triangle number
  mutable std::vector<DecodedSlot> decoded_;    // by triangle number modulo its power-of-two size
};

inline int MeshGrid::CellX(btScalar x) const {
  btScalar c = (x - x0_) * inv_cell_;
  return c <= 0 ? 0 : c >= nx_ - 1 ? nx_ - 1 : static_cast<int>(c);
}

inline int MeshGrid::CellZ(btScalar z) const {
  btScalar c = (z - z0_) * inv_cell_;
  return c <= 0 ? 0 : c >= nz_ - 1 ? nz_ - 1 : static_cast<int>(c);
}

inline MeshGrid::CoarseBox MeshGrid::Coarse(const btVector3& lo, const btVector3& hi) const {
  // One step more each way absorbs the rounding of the scaling.
  CoarseBox box;
  for (int k = 0; k < 3; ++k) {
    const btScalar l = std::floor((lo[k] - origin_[k]) * steps_[k]) - 1;
    const btScalar h = std::ceil((hi[k] - origin_[k]) * steps_[k]) + 1;
    box.lo[k] = static_cast<uint16_t>(std::clamp<btScalar>(l, 0, 65535));
    box.hi[k] = static_cast<uint16_t>(std::clamp<btScalar>(h, 0, 65535));
  }
  return box;
}

inline void MeshGrid::Corners(uint32_t i, btVector3& a, btVector3& b, btVector3& c,
                              int& index) const {
  size_t p = parts_.size() - 1;
  while (parts_[p].first > i) --p;
  const Part& part = parts_[p];
  index = static_cast<int>(i - part.first);
  const unsigned char* tri = part.indices + static_cast<size_t>(index) * part.index_stride;
  btVector3* out[3] = {&a, &b, &c};
  for (int j = 2; j >= 0; --j) {
    const uint32_t v = part.short_indices ? reinterpret_cast<const uint16_t*>(tri)[j]
                                          : reinterpret_cast<const uint32_t*>(tri)[j];
    const float* f = reinterpret_cast<const float*>(part.vertices +
                                                    static_cast<size_t>(v) * part.vertex_stride);
    *out[j] = pose_ * btVector3(f[0] * scaling_.getX(), f[1] * scaling_.getY(),
                                f[2] * scaling_.getZ());
  }
}

inline const GroundTriangle& MeshGrid::Decoded(uint32_t i) const {
  DecodedSlot& slot = decoded_[i & (decoded_.size() - 1)];
  if (slot.number != i) {
    slot.number = i;
    slot.triangle = Triangle(i);
  }
  return slot.triangle;
}

template <typename Fn>
void MeshGrid::ForEachOverlapping(const btVector3& lo, const btVector3& hi, Fn&& fn) const {
  if (items_.empty()) return;
  // NaN would make the cell and coarse-box conversions undefined (and read outside the grid).
  if (std::isnan(lo.x()) || std::isnan(lo.y()) || std::isnan(lo.z()) || std::isnan(hi.x()) ||
      std::isnan(hi.y()) || std::isnan(hi.z()))
    return;
  const int ix0 = CellX(lo.x()), ix1 = CellX(hi.x()), iz0 = CellZ(lo.z()), iz1 = CellZ(hi.z());
  const CoarseBox q = Coarse(lo, hi);
  for (int iz = iz0; iz <= iz1; ++iz) {
    for (int ix = ix0; ix <= ix1; ++ix) {
      const uint32_t cell = static_cast<uint32_t>(iz * nx_ + ix);
      for (uint32_t k = cell_start_[cell], end = cell_start_[cell + 1]; k < end; ++k) {
        const CoarseBox& box = coarse_[items_[k]];
        if (box.lo[0] > q.hi[0] || box.hi[0] < q.lo[0] || box.lo[1] > q.hi[1] ||
            box.hi[1] < q.lo[1] || box.lo[2] > q.hi[2] || box.hi[2] < q.lo[2])
          continue;
        const GroundTriangle& t = Decoded(items_[k]);
        if (t.lo.x() > hi.x() || t.hi.x() < lo.x() || t.lo.y() > hi.y() || t.hi.y() < lo.y() ||
            t.lo.z() > hi.z() || t.hi.z() < lo.z())
          continue;
        // A triangle spans several cells: report it only from the cell holding the low corner
        // of its overlap with the box.
        if (CellX(std::max(t.lo.x(), lo.x())) != ix || CellZ(std::max(t.lo.z(), lo.z())) != iz)
          continue;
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
