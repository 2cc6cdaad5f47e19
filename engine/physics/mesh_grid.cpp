/*
 * Files a static mesh's triangles, in world space, into square cells on the XZ plane. Build()
 * reads the array layout, asks Bullet's tree for its triangle order, picks a cell size and then
 * fills the cells with a counting sort. Lookups walk those cells and decode triangles from the
 * mesh's own arrays when needed. Everything rests on the pose stored by Build(), so callers check
 * Fresh() and build again before looking up.
 */
#include "engine/physics/mesh_grid.h"

#include <cmath>

#include "engine/core/assert.h"

namespace engine::physics {
namespace {

constexpr btScalar kMinCell = 0.5f;      // m
constexpr size_t kCellsPerTriangle = 4;  // bound on the grid's size
constexpr size_t kMaxDecoded = 2048;     // slots of the decoded-triangle cache, a power of two

// The order in which Bullet's mesh tree hands out the triangles: the grid files them in it.
struct Order : btTriangleCallback {
  explicit Order(std::vector<uint32_t> firsts) : firsts(std::move(firsts)) {}
  // Bullet numbers triangles within each part; adding the part's first number makes them unique
  // across the mesh. With parts of 10 and 5 triangles, index 2 of part 1 becomes 12.
  void processTriangle(btVector3*, int part, int index) override {
    out.push_back(firsts[static_cast<size_t>(part)] + static_cast<uint32_t>(index));
  }
  std::vector<uint32_t> firsts;
  std::vector<uint32_t> out;
};

}  // namespace

// The comparison is exact: even a tiny move makes the grid stale, because boxes and cells are
// stored in world space.
bool MeshGrid::Fresh(const btCollisionObject* object) const {
  if (object != object_) return false;
  const btTransform& tf = object->getWorldTransform();
  return tf.getOrigin() == pose_.getOrigin() && tf.getBasis()[0] == pose_.getBasis()[0] &&
         tf.getBasis()[1] == pose_.getBasis()[1] && tf.getBasis()[2] == pose_.getBasis()[2];
}

void MeshGrid::Clear() {
  object_ = nullptr;
  parts_.clear();
  triangle_count_ = 0;
  cell_start_.clear();
  items_.clear();
  coarse_.clear();
  decoded_.clear();
  nx_ = nz_ = 0;
}

// Decodes afresh without the cache; Decoded() calls it on a miss. The reported index is the one
// within the part, not `i`.
GroundTriangle MeshGrid::Triangle(uint32_t i) const {
  GroundTriangle t;
  btVector3 a, b, c;
  Corners(i, a, b, c, t.index);
  t.triangle = PrepareSweepTriangle(a, b, c);
  t.lo = a, t.hi = a;
  t.lo.setMin(b), t.lo.setMin(c);
  t.hi.setMax(b), t.hi.setMax(c);
  t.object = object_;
  return t;
}

void MeshGrid::Build(const btCollisionObject* object) {
  Clear();
  object_ = object;
  pose_ = object->getWorldTransform();
  const btCollisionShape* shape = object->getCollisionShape();
  // Other shapes leave an empty grid that still counts as Fresh for this object, so lookups find
  // nothing.
  if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return;
  const auto* mesh_shape = static_cast<const btBvhTriangleMeshShape*>(shape);
  const btStridingMeshInterface* mesh = mesh_shape->getMeshInterface();
  scaling_ = mesh->getScaling();
  std::vector<uint32_t> firsts;
  for (int p = 0; p < mesh->getNumSubParts(); ++p) {
    const unsigned char *vertices, *indices;
    int vertex_count, vertex_stride, index_stride, faces;
    PHY_ScalarType type, index_type;
    mesh->getLockedReadOnlyVertexIndexBase(&vertices, vertex_count, type, vertex_stride, &indices,
                                           index_stride, faces, index_type, p);
    mesh->unLockReadOnlyVertexBase(p);
    ENGINE_ASSERT(type == PHY_FLOAT && (index_type == PHY_INTEGER || index_type == PHY_SHORT),
                  "a static triangle mesh of float vertices and 16- or 32-bit indices");
    firsts.push_back(triangle_count_);
    parts_.push_back(
        {vertices, vertex_stride, indices, index_stride, index_type == PHY_SHORT, triangle_count_});
    triangle_count_ += static_cast<uint32_t>(std::max(faces, 0));
  }
  if (triangle_count_ == 0) return;
  Order order(std::move(firsts));
  order.out.reserve(triangle_count_);
  btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  mesh_shape->processAllTriangles(&order, -big, big);
  // Also guards the division by the number of triangles below.
  if (order.out.empty()) return;

  // Works from the corners directly, since the decoded cache has no slots until later in this
  // method.
  auto box = [this](uint32_t i, btVector3& lo, btVector3& hi) {
    btVector3 a, b, c;
    int index;
    Corners(i, a, b, c, index);
    lo = a, hi = a;
    lo.setMin(b), lo.setMin(c);
    hi.setMax(b), hi.setMax(c);
  };
  // Cells about the size of a typical triangle, fewer than a few per triangle.
  btVector3 lo, hi, t_lo, t_hi;
  box(order.out[0], lo, hi);
  double extent = 0;
  for (uint32_t i : order.out) {
    box(i, t_lo, t_hi);
    lo.setMin(t_lo), hi.setMax(t_hi);
    extent += std::max(t_hi.x() - t_lo.x(), t_hi.z() - t_lo.z());
  }
  // The mean of each triangle's longer horizontal side. Two 1 m triangles 1000 m apart along X
  // would need about 1001 cells against a limit of 9, so the loop below widens the cells until
  // they fit.
  btScalar cell = std::max(static_cast<btScalar>(extent / order.out.size()), kMinCell);
  const btScalar w = hi.x() - lo.x(), d = hi.z() - lo.z();
  const size_t max_cells = kCellsPerTriangle * order.out.size() + 1;
  auto cells_for = [&](btScalar c) {
    return (static_cast<size_t>(w / c) + 1) * (static_cast<size_t>(d / c) + 1);
  };
  while (cells_for(cell) > max_cells) cell *= 1.25f;
  cell_ = cell;
  inv_cell_ = 1 / cell;
  origin_ = lo;
  // A flat axis gets 0 steps, which avoids a division by zero; coarse boxes then all overlap on
  // that axis and the exact test decides.
  for (int k = 0; k < 3; ++k) steps_[k] = hi[k] > lo[k] ? 65535 / (hi[k] - lo[k]) : 0;
  x0_ = lo.x(), z0_ = lo.z();
  nx_ = static_cast<int>(w / cell) + 1;
  nz_ = static_cast<int>(d / cell) + 1;

  // Rounds up to a power of two, because Decoded() picks a slot by masking: 300 triangles get 512
  // slots.
  size_t slots = 1;
  while (slots < triangle_count_ && slots < kMaxDecoded) slots *= 2;
  decoded_.assign(slots, DecodedSlot{});

  // Counting sort of the triangles into the cells their boxes cover, in the tree's order.
  cell_start_.assign(static_cast<size_t>(nx_) * nz_ + 1, 0);
  coarse_.assign(triangle_count_, CoarseBox{{0, 0, 0}, {65535, 65535, 65535}});
  for (uint32_t i : order.out) {
    box(i, t_lo, t_hi);
    coarse_[i] = Coarse(t_lo, t_hi);
    for (int iz = CellZ(t_lo.z()); iz <= CellZ(t_hi.z()); ++iz)
      for (int ix = CellX(t_lo.x()); ix <= CellX(t_hi.x()); ++ix) ++cell_start_[iz * nx_ + ix + 1];
  }
  // Turns counts into offsets: cells holding 2, 0 and 3 entries are stored as 0, 2, 0, 3 and
  // become 0, 2, 2, 5. The last value is the total, which counts a triangle once per cell it
  // covers.
  for (size_t i = 1; i < cell_start_.size(); ++i) cell_start_[i] += cell_start_[i - 1];
  items_.resize(cell_start_.back());
  // Next free place in each cell. The loop below must visit the same cells as the counting loop,
  // or entries would spill into a neighbouring cell.
  std::vector<uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (uint32_t i : order.out) {
    box(i, t_lo, t_hi);
    for (int iz = CellZ(t_lo.z()); iz <= CellZ(t_hi.z()); ++iz)
      for (int ix = CellX(t_lo.x()); ix <= CellX(t_hi.x()); ++ix) items_[fill[iz * nx_ + ix]++] = i;
  }
}

bool MeshGrid::AnyTouching(const btVector3& lo, const btVector3& hi) const {
  const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  bool any = false;
  ForEachOverlapping(lo, hi, [&](const GroundTriangle& t) {
    const btVector3& n = t.triangle.normal;  // zero for a degenerate one: its box decides
    // How far the box extends from its centre along the normal. For a normal of (0, 1, 0) and a
    // half height of 0.5 it is 0.5, so a plane 0.4 from the centre crosses the box.
    btScalar reach = std::abs(n.x()) * half.x() + std::abs(n.y()) * half.y() +
                     std::abs(n.z()) * half.z();
    any = n.isZero() || std::abs(n.dot(centre) - t.triangle.offset) <= reach;
    return !any;
  });
  return any;
}

}  // namespace engine::physics
