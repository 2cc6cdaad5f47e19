#include "engine/physics/mesh_grid.h"

#include <cmath>

namespace engine::physics {
namespace {

constexpr btScalar kMinCell = 0.5f;      // m
constexpr size_t kCellsPerTriangle = 4;  // bound on the grid's size

struct Collect : btTriangleCallback {
  Collect(std::vector<GroundTriangle>& out, const btCollisionObject* object)
      : out(out), object(object), tf(object->getWorldTransform()) {}
  void processTriangle(btVector3* tri, int, int index) override {
    btVector3 a = tf * tri[0], b = tf * tri[1], c = tf * tri[2];
    btVector3 lo = a, hi = a;
    lo.setMin(b), lo.setMin(c);
    hi.setMax(b), hi.setMax(c);
    out.push_back({PrepareSweepTriangle(a, b, c), lo, hi, object, index});
  }
  std::vector<GroundTriangle>& out;
  const btCollisionObject* object;
  btTransform tf;
};

}  // namespace

bool MeshGrid::Fresh(const btCollisionObject* object) const {
  if (object != object_) return false;
  const btTransform& tf = object->getWorldTransform();
  return tf.getOrigin() == pose_.getOrigin() && tf.getBasis()[0] == pose_.getBasis()[0] &&
         tf.getBasis()[1] == pose_.getBasis()[1] && tf.getBasis()[2] == pose_.getBasis()[2];
}

void MeshGrid::Build(const btCollisionObject* object) {
  object_ = object;
  pose_ = object->getWorldTransform();
  triangles_.clear();
  cell_start_.clear();
  items_.clear();
  nx_ = nz_ = 0;
  const btCollisionShape* shape = object->getCollisionShape();
  if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return;
  Collect collect(triangles_, object);
  btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  static_cast<const btConcaveShape*>(shape)->processAllTriangles(&collect, -big, big);
  if (triangles_.empty()) return;

  // Cells about the size of a typical triangle, fewer than a few per triangle.
  btVector3 lo = triangles_[0].lo, hi = triangles_[0].hi;
  double extent = 0;
  for (const GroundTriangle& t : triangles_) {
    lo.setMin(t.lo), hi.setMax(t.hi);
    extent += std::max(t.hi.x() - t.lo.x(), t.hi.z() - t.lo.z());
  }
  btScalar cell = std::max(static_cast<btScalar>(extent / triangles_.size()), kMinCell);
  const btScalar w = hi.x() - lo.x(), d = hi.z() - lo.z();
  const size_t max_cells = kCellsPerTriangle * triangles_.size() + 1;
  auto cells_for = [&](btScalar c) {
    return (static_cast<size_t>(w / c) + 1) * (static_cast<size_t>(d / c) + 1);
  };
  while (cells_for(cell) > max_cells) cell *= 1.25f;
  cell_ = cell;
  inv_cell_ = 1 / cell;
  x0_ = lo.x(), z0_ = lo.z();
  nx_ = static_cast<int>(w / cell) + 1;
  nz_ = static_cast<int>(d / cell) + 1;

  // Counting sort of the triangles into the cells their boxes cover.
  cell_start_.assign(static_cast<size_t>(nx_) * nz_ + 1, 0);
  for (const GroundTriangle& t : triangles_)
    for (int iz = CellZ(t.lo.z()); iz <= CellZ(t.hi.z()); ++iz)
      for (int ix = CellX(t.lo.x()); ix <= CellX(t.hi.x()); ++ix) ++cell_start_[iz * nx_ + ix + 1];
  for (size_t i = 1; i < cell_start_.size(); ++i) cell_start_[i] += cell_start_[i - 1];
  items_.resize(cell_start_.back());
  std::vector<uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (uint32_t i = 0; i < triangles_.size(); ++i) {
    const GroundTriangle& t = triangles_[i];
    const Item item{t.lo.x(), t.lo.y(), t.lo.z(), t.hi.x(), t.hi.y(), t.hi.z(), i};
    for (int iz = CellZ(t.lo.z()); iz <= CellZ(t.hi.z()); ++iz)
      for (int ix = CellX(t.lo.x()); ix <= CellX(t.hi.x()); ++ix)
        items_[fill[iz * nx_ + ix]++] = item;
  }
}

bool MeshGrid::AnyTouching(const btVector3& lo, const btVector3& hi) const {
  const btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  bool any = false;
  ForEachOverlapping(lo, hi, [&](const GroundTriangle& t) {
    const btVector3& n = t.triangle.normal;  // zero for a degenerate one: its box decides
    btScalar reach = std::abs(n.x()) * half.x() + std::abs(n.y()) * half.y() +
                     std::abs(n.z()) * half.z();
    any = n.isZero() || std::abs(n.dot(centre) - t.triangle.offset) <= reach;
    return !any;
  });
  return any;
}

}  // namespace engine::physics
