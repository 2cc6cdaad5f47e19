/*
 * Turns a component's plain settings into a mesh and gives it to the MeshRenderer on the same
 * object. Each Rebuild copies the settings into an options struct, generates the geometry and
 * passes it through Hand. A ribbon first runs its control points through SmoothPath, while terrain
 * first stores the height field that later height queries read.
 */
#include "engine/render/generated_mesh.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/components.h"

namespace engine::render {
namespace {

// A null mesh is passed on too, so a missing renderer is reported even where nothing is drawn.
void Hand(Component& self, std::shared_ptr<Mesh> mesh, const char* what) {
  MeshRenderer* r = self.GetComponent<MeshRenderer>();
  if (!r) {
    log::Error(std::string(what) + " on \"" + self.game_object()->Path() +
               "\": needs a MeshRenderer on the same object; nothing is drawn");
    return;
  }
  if (mesh) mesh->drawn_only = true;  // Rebuild makes it again; only the renderer reads it
  r->set_mesh(std::move(mesh), what);
}

}  // namespace

std::vector<Vec3> SmoothPath(const std::vector<Vec3>& p, bool closed, int subdivisions) {
  const size_t n = p.size();
  // Fewer than three points come back unchanged, even for a closed path.
  if (subdivisions <= 0 || n < 3) return p;
  subdivisions = std::min(subdivisions, 64);
  std::vector<Vec3> out;
  const size_t spans = closed ? n : n - 1;
  out.reserve(spans * (subdivisions + 1) + 1);
  // Neighbours past an end wrap on a closed path and repeat the end point on an open one. In C++ %
  // keeps the sign, hence the added n: with n = 4, index -1 gives 3.
  auto at = [&](long i) {
    if (closed) return p[static_cast<size_t>((i % long(n) + long(n)) % long(n))];
    return p[static_cast<size_t>(std::clamp(i, 0L, long(n) - 1))];
  };
  for (size_t s = 0; s < spans; ++s) {
    Vec3 p0 = at(long(s) - 1), p1 = at(long(s)), p2 = at(long(s) + 1), p3 = at(long(s) + 2);
    // t stays below 1 because the next span starts at this one's end. With 3 subdivisions t is 0,
    // 0.25, 0.5 and 0.75, so 4 points give 16 samples closed, or 3 * 4 + 1 = 13 open.
    for (int k = 0; k <= subdivisions; ++k) {
      float t = float(k) / (subdivisions + 1);
      float t2 = t * t, t3 = t2 * t;
      out.push_back(0.5f *
                    ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                     (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3));
    }
  }
  // No later span supplies an open path's last point; a closed path does not repeat its first.
  if (!closed) out.push_back(p.back());
  return out;
}

void RibbonMesh::Reflect(TypeBuilder<RibbonMesh>& t) {
  t.Field("points", &RibbonMesh::points);
  t.Field("closed", &RibbonMesh::closed);
  t.Field("subdivisions", &RibbonMesh::subdivisions);
  t.Field("width", &RibbonMesh::width);
  t.Field("profile", &RibbonMesh::profile);
  t.Field("colors", &RibbonMesh::colors);
  t.Field("stripeLength", &RibbonMesh::stripe_length);
  t.Field("uvLength", &RibbonMesh::uv_length);
  t.Field("offset", &RibbonMesh::offset);
  t.Operation("Rebuild", &RibbonMesh::Rebuild);
}

std::vector<Vec3> RibbonMesh::SmoothedPath() const {
  return SmoothPath(points, closed, subdivisions);
}

void RibbonMesh::Rebuild() {
  RibbonOptions o;
  o.width = width;
  o.closed = closed;
  o.profile.points = profile;
  o.colors = colors;
  o.stripe_length = stripe_length;
  o.uv_length = uv_length;
  o.offset = offset;
  const std::vector<Vec3> path = SmoothedPath();
  if (path.size() < 2 || profile.size() < 2)
    log::Error("RibbonMesh on \"" + game_object()->Path() +
               "\": needs at least 2 points and 2 profile points");
  if (!engine().screen().drawn) return Hand(*this, nullptr, "ribbon");
  Hand(*this, std::make_shared<Mesh>(MakeRibbon(path, o)), "ribbon");
}

void TerrainMesh::Reflect(TypeBuilder<TerrainMesh>& t) {
  t.Field("columns", &TerrainMesh::columns);
  t.Field("rows", &TerrainMesh::rows);
  t.Field("cell", &TerrainMesh::cell);
  t.Field("amplitude", &TerrainMesh::amplitude);
  t.Field("featureSize", &TerrainMesh::feature_size);
  t.Field("seed", &TerrainMesh::seed);
  t.Field("flatRadius", &TerrainMesh::flat_radius);
  t.Field("blend", &TerrainMesh::blend);
  t.Field("lowColor", &TerrainMesh::low);
  t.Field("highColor", &TerrainMesh::high);
  t.Field("slopeColor", &TerrainMesh::slope);
  t.Operation("Rebuild", &TerrainMesh::Rebuild);
}

void TerrainMesh::Rebuild() {
  int c = std::clamp(columns, 2, 512), r = std::clamp(rows, 2, 512);
  // Made before the drawn check, so HeightAt works without a mesh. A negative seed wraps: -1
  // becomes 4294967295.
  field_ = MakeHills(c, r, cell > 0 ? cell : 1, amplitude, feature_size,
                     static_cast<uint32_t>(seed), flat_radius, blend);
  TerrainStyle style;
  style.low = low;
  style.high = high;
  style.slope = slope;
  if (!engine().screen().drawn) return Hand(*this, nullptr, "terrain");
  Hand(*this, std::make_shared<Mesh>(MakeTerrain(field_, style)), "terrain");
}

}  // namespace engine::render
