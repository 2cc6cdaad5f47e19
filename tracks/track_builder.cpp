#include "tracks/track_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/random.h"
#include "tracks/scenery_models.h"

namespace tracks {
namespace {

using engine::render::Mesh;
using engine::render::Vertex;

constexpr float kTerrainDrop = 0.1f;   // ground under the road sits this far below it
constexpr float kSkirt = 0.35f;        // road and kerb sides reach this far down
constexpr size_t kChunkSegments = 80;  // road segments per drawn stretch (culling unit)
constexpr int kTerrainTile = 40;       // terrain cells per drawn tile side
constexpr float kSceneryTile = 80;     // metres per merged scenery area (culling and detail unit)
// Metres from the camera to an area's bounds beyond which its simpler models are drawn.
constexpr float kSceneryLodDistance = 60;

// Deterministic across platforms: raw mt19937 output, our own scaling.
struct Rng {
  explicit Rng(uint32_t seed) : g(seed) {}
  float U() { return static_cast<float>(g() >> 8) * (1.0f / 16777216.0f); }
  float Range(float a, float b) { return a + (b - a) * U(); }
  int Int(int n) { return n > 0 ? static_cast<int>(g() % static_cast<uint32_t>(n)) : 0; }
  std::mt19937 g;
};

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
uint32_t HashString(const std::string& s) {
  uint32_t h = 2166136261u;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

engine::Color Shade(const engine::Color& c, float f) {
  return engine::Color(engine::Vec3(c) * f, c.a);
}

// Mesh::Append reserves exactly what it adds; growing geometrically first keeps merging
// hundreds of props into one mesh linear.
void AppendMerged(Mesh& into, const Mesh& part, const engine::Mat4& m, const engine::Color& tint) {
  auto grow = [](auto& v, size_t extra) {
    if (v.capacity() < v.size() + extra) v.reserve(std::max(v.capacity() * 2, v.size() + extra));
  };
  grow(into.vertices, part.vertices.size());
  grow(into.indices, part.indices.size());
  into.Append(part, m, tint);
}

// A flat-shaded quad, wound to face `outward`.
void Quad(Mesh& m, engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec3 d,
          const engine::Vec3& outward, const engine::Color& color) {
  engine::Vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, outward) < 0) std::swap(b, d), n = -n;
  float len = glm::length(n);
  n = len > 1e-9f ? n / len : engine::Vec3(0, 1, 0);
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (const engine::Vec3& p : {a, b, c, d})
    m.vertices.push_back({p, n, engine::Vec2(p.x, p.z) * 0.25f, color});
  m.AddQuad(base, base + 1, base + 2, base + 3);
}

// A cross-section swept along the centre line's own frames.
// The barrier collider: higher than a truck's cab (3.1 m), so that no corner of a truck meets
// its top edge, and deeper than a truck moves in one physics step at its top speed.
constexpr float kBarrierHoldHeight = 4.0f;
constexpr float kBarrierHoldDepth = 2.0f;

struct Sweep {
  std::vector<engine::Vec2>
      profile;       // x metres right of `offset`, y metres up; left to right over the top
  float offset = 0;  // metres right of the centre line
  float lift = 0;    // metres above the road surface
  std::vector<engine::Color> colors;
  float stripe_length = 0;  // colours alternate every so many metres of lap distance
};

engine::Vec3 SweepPoint(const CenterSample& s, const Sweep& w, const engine::Vec2& q) {
  return s.position + s.right * (w.offset + q.x) + engine::Vec3(0, q.y + w.lift, 0);
}

// Segment i (sample i to i+1) of a sweep.
void SweepSegment(Mesh& m, const Centerline& line, size_t i, const Sweep& w) {
  const auto& s = line.samples();
  const CenterSample& a = s[i];
  const CenterSample& b = s[(i + 1) % s.size()];
  const float step = line.length() / s.size();
  size_t stripe =
      w.stripe_length > 0 ? static_cast<size_t>((a.distance + step * 0.5f) / w.stripe_length) : 0;
  const engine::Color& color = w.colors[stripe % w.colors.size()];
  engine::Vec3 mid_right = glm::normalize(a.right + b.right);
  for (size_t k = 0; k + 1 < w.profile.size(); ++k) {
    engine::Vec2 q0 = w.profile[k], q1 = w.profile[k + 1];
    engine::Vec2 d = q1 - q0;
    engine::Vec3 out = mid_right * (-d.y) + engine::Vec3(0, d.x, 0);
    Quad(m, SweepPoint(a, w, q0), SweepPoint(a, w, q1), SweepPoint(b, w, q1), SweepPoint(b, w, q0),
         out, color);
  }
}

// Welded triangles of a closed sweep, for a collider.
void SweepCollider(engine::physics::TriangleMesh& out, const Centerline& line, const Sweep& w) {
  const auto& s = line.samples();
  const uint32_t n = static_cast<uint32_t>(s.size());
  const uint32_t p = static_cast<uint32_t>(w.profile.size());
  const uint32_t base = static_cast<uint32_t>(out.vertices.size());
  for (const CenterSample& c : s)
    for (const engine::Vec2& q : w.profile) out.vertices.push_back(SweepPoint(c, w, q));
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t j = (i + 1) % n;
    for (uint32_t k = 0; k + 1 < p; ++k) {
      uint32_t a = base + i * p + k, b = base + i * p + k + 1;
      uint32_t c = base + j * p + k + 1, d = base + j * p + k;
      out.indices.insert(out.indices.end(), {a, b, c, a, c, d});
    }
  }
}

std::vector<engine::Vec2> BarrierProfile(BarrierStyle style, float height, float* thickness) {
  const float base = -0.4f;
  switch (style) {
    case BarrierStyle::kTyres: {
      float t = *thickness = 0.9f;
      return {{-t / 2, base},  {-t / 2, height * 0.8f}, {-t / 4, height},
              {t / 4, height}, {t / 2, height * 0.8f},  {t / 2, base}};
    }
    case BarrierStyle::kArmco: {
      float t = *thickness = 0.3f;
      return {{-t / 2, base},   {-t / 2, height * 0.6f}, {-t / 2 - 0.08f, height * 0.8f},
              {-t / 2, height}, {t / 2, height},         {t / 2, base}};
    }
    case BarrierStyle::kWall:
    default: {
      float t = *thickness = 0.6f;
      return {{-t / 2, base}, {-t / 2, height}, {t / 2, height}, {t / 2, base}};
    }
  }
}

float StripeFor(BarrierStyle style) {
  return style == BarrierStyle::kTyres ? 0.9f : (style == BarrierStyle::kArmco ? 4.0f : 6.0f);
}

// ---- Road ---------------------------------------------------------------------------------

void BuildRoad(const TrackData& d, const Centerline& line, bool meshes, TrackBuild& out) {
  const auto& s = line.samples();
  const size_t n = s.size();
  const float hw = d.road_width / 2;
  const float step = line.length() / n;

  Sweep road{{{-hw - kSkirt, -kSkirt}, {-hw, 0}, {hw, 0}, {hw + kSkirt, -kSkirt}},
             0,
             0,
             {d.asphalt, Shade(d.asphalt, 1.04f)},
             11};
  Sweep centre{{{-0.09f, 0}, {0.09f, 0}}, 0, 0.012f, {d.centre_line, d.asphalt}, 3};
  Sweep edge_l{{{-0.12f, 0}, {0.12f, 0}}, -(hw - 0.45f), 0.012f, {d.edge_line}, 0};
  Sweep edge_r = edge_l;
  edge_r.offset = hw - 0.45f;
  const float kw = d.kerb_width;
  std::vector<engine::Vec2> kerb_profile{
      {-kw / 2, -kSkirt},      {-kw / 2, 0}, {-kw / 2 + 0.25f, 0.07f},
      {kw / 2 - 0.25f, 0.07f}, {kw / 2, 0},  {kw / 2 + 0.1f, -kSkirt}};
  Sweep kerb_l{kerb_profile, -(hw + kw / 2 - 0.3f), 0.01f, d.kerb_colors, 1.5f};
  Sweep kerb_r = kerb_l;
  kerb_r.offset = -kerb_l.offset;
  float thickness = 0.6f;
  std::vector<engine::Vec2> barrier_profile =
      BarrierProfile(d.barrier_style, d.barrier_height, &thickness);
  const float barrier_offset = hw + d.barrier_offset + thickness / 2;
  Sweep barrier_l{barrier_profile, -barrier_offset, 0, d.barrier_colors,
                  StripeFor(d.barrier_style)};
  Sweep barrier_r = barrier_l;
  barrier_r.offset = barrier_offset;

  // Kerbs where the bend is tight, widened a little so they start before the turn-in.
  std::vector<bool> kerb(n, false);
  const int reach = std::max(1, static_cast<int>(std::lround(8 / step)));
  for (size_t i = 0; i < n; ++i)
    if (std::abs(s[i].curvature) > d.kerb_min_curvature)
      for (int k = -reach; k <= reach; ++k) kerb[(i + n + k) % n] = true;

  for (size_t first = 0; first < n; first += kChunkSegments) {
    if (!meshes) {
      out.road.push_back({"road_" + std::to_string(first / kChunkSegments), nullptr, false});
      continue;
    }
    auto mesh = std::make_shared<Mesh>();
    size_t last = std::min(n, first + kChunkSegments);
    for (size_t i = first; i < last; ++i) {
      SweepSegment(*mesh, line, i, road);
      SweepSegment(*mesh, line, i, centre);
      SweepSegment(*mesh, line, i, edge_l);
      SweepSegment(*mesh, line, i, edge_r);
      if (kerb[i] && kerb[(i + 1) % n]) {
        SweepSegment(*mesh, line, i, kerb_l);
        SweepSegment(*mesh, line, i, kerb_r);
      }
      SweepSegment(*mesh, line, i, barrier_l);
      SweepSegment(*mesh, line, i, barrier_r);
    }
    if (first == 0) {
      // Chequered start and finish line across the road.
      const int columns = std::max(4, static_cast<int>(std::lround(d.road_width / 1.0f)));
      const float cw = d.road_width / columns;
      for (int row = 0; row < 2; ++row) {
        CenterSample a = line.At(row - 1.0f), b = line.At(static_cast<float>(row));
        for (int c = 0; c < columns; ++c) {
          float x0 = -hw + c * cw, x1 = x0 + cw;
          engine::Color col = (row + c) % 2 ? engine::Color(0.95f, 0.95f, 0.95f, 1)
                                            : engine::Color(0.08f, 0.08f, 0.08f, 1);
          engine::Vec3 lift(0, 0.02f, 0);
          Quad(*mesh, a.position + a.right * x0 + lift, a.position + a.right * x1 + lift,
               b.position + b.right * x1 + lift, b.position + b.right * x0 + lift,
               engine::Vec3(0, 1, 0), col);
        }
      }
    }
    out.road.push_back({"road_" + std::to_string(first / kChunkSegments), mesh, false});
  }

  // Colliders: the drivable strip (road and kerbs, flat across) and the two barriers.
  auto road_col = std::make_shared<engine::physics::TriangleMesh>();
  const float reach_x = hw + kw - 0.3f;
  Sweep drive{{{-reach_x, 0}, {0, 0}, {reach_x, 0}}, 0, 0, {d.asphalt}, 0};
  SweepCollider(*road_col, line, drive);
  // The barriers' colliders stand taller and reach further out than the walls drawn: a truck
  // that hits one at top speed neither climbs it nor passes through it within one step.
  auto barrier_col = std::make_shared<engine::physics::TriangleMesh>();
  const float inner = thickness / 2, base = -0.4f;
  Sweep hold_l = barrier_l, hold_r = barrier_r;
  hold_l.profile = {{-inner - kBarrierHoldDepth, base},
                    {-inner - kBarrierHoldDepth, kBarrierHoldHeight},
                    {inner, kBarrierHoldHeight},
                    {inner, base}};
  hold_r.profile = {{inner + kBarrierHoldDepth, base},
                    {inner + kBarrierHoldDepth, kBarrierHoldHeight},
                    {-inner, kBarrierHoldHeight},
                    {-inner, base}};
  // Both profiles run from outer to inner, so that the diagonal of every face's quads falls
  // from top to bottom in the direction of travel: a diagonal that rose would be a ramp for a
  // truck's corner scraping along the face, as the contact with the edge the two triangles
  // share faces up.
  SweepCollider(*barrier_col, line, hold_l);
  SweepCollider(*barrier_col, line, hold_r);
  out.road_collider = road_col;
  out.barrier_collider = barrier_col;
  out.drivable_half_width = reach_x;
  out.barrier_line = barrier_offset - thickness / 2;
}

// ---- Terrain ------------------------------------------------------------------------------

struct GroundInfo {
  std::vector<float> road_distance;  // per grid point, capped at the search radius
};

void BuildTerrain(const TrackData& d, const Centerline& line, uint32_t seed, bool meshes,
                  TrackBuild& out, GroundInfo& info) {
  const engine::Vec4 b = line.BoundsXZ();
  const float cell = d.terrain_cell;
  const float hw = d.road_width / 2;
  const float size_x = b.z - b.x + 2 * d.terrain_margin, size_z = b.w - b.y + 2 * d.terrain_margin;
  engine::render::HeightField& f = out.ground;
  f.cell = cell;
  f.columns = static_cast<int>(std::ceil(size_x / cell)) + 1;
  f.rows = static_cast<int>(std::ceil(size_z / cell)) + 1;
  f.heights.assign(static_cast<size_t>(f.columns) * f.rows, 0);
  out.ground_center = engine::Vec3((b.x + b.z) / 2, 0, (b.y + b.w) / 2);

  // Flat (road height) out to past the barrier and at least one and a half cells beyond the
  // road edge, so no ground triangle that reaches under the road can rise above it.
  const float flat = hw + std::max(d.barrier_offset + 2.0f, 1.5f * cell);
  const float radius = flat + d.hills_blend;
  // Far ground follows the circuit's heights (inverse-distance weights of sparse samples).
  std::vector<engine::Vec3> sparse;
  const auto& s = line.samples();
  const size_t stride = std::max<size_t>(1, s.size() / 96);
  for (size_t i = 0; i < s.size(); i += stride) sparse.push_back(s[i].position);
  const float scale = 1.0f / d.hills_feature_size;
  const float ox = (seed % 997) * 13.1f, oz = (seed % 991) * 7.3f;

  info.road_distance.assign(f.heights.size(), radius);
  for (int z = 0; z < f.rows; ++z) {
    for (int x = 0; x < f.columns; ++x) {
      const float wx = out.ground_center.x + (x - (f.columns - 1) * 0.5f) * cell;
      const float wz = out.ground_center.z + (z - (f.rows - 1) * 0.5f) * cell;
      float road_h = 0;
      float dist = line.DistanceXZ(wx, wz, radius, &road_h);
      float h;
      if (dist < flat) {
        h = road_h - kTerrainDrop;
      } else {
        float wsum = 0, hsum = 0;
        for (const engine::Vec3& p : sparse) {
          float dx = p.x - wx, dz = p.z - wz;
          float w = 1.0f / (dx * dx + dz * dz + 400.0f);
          w *= w;
          wsum += w;
          hsum += w * p.y;
        }
        float base = hsum / wsum;
        float n = engine::PerlinNoise(wx * scale + ox, wz * scale + oz) * 0.7f +
                  engine::PerlinNoise(wx * scale * 2.7f + oz, wz * scale * 2.7f + ox) * 0.3f;
        float hills = base + n * d.hills_amplitude;
        float t = engine::math::Clamp01((dist - flat) / d.hills_blend);
        t = t * t * (3 - 2 * t);
        h = dist >= radius ? hills : (road_h - kTerrainDrop) * (1 - t) + hills * t;
      }
      const size_t idx = static_cast<size_t>(z) * f.columns + x;
      f.heights[idx] = h;
      info.road_distance[idx] = dist;
    }
  }

  float lo = f.heights[0], hi = f.heights[0];
  for (float h : f.heights) lo = std::min(lo, h), hi = std::max(hi, h);
  const float range = std::max(hi - lo, 1e-3f);
  const float verge_edge = hw + d.barrier_offset + 1.5f;
  auto point = [&](int x, int z) {
    return engine::Vec3(out.ground_center.x + (x - (f.columns - 1) * 0.5f) * cell, f.At(x, z),
                        out.ground_center.z + (z - (f.rows - 1) * 0.5f) * cell);
  };
  auto dist_at = [&](int x, int z) {
    return info.road_distance[static_cast<size_t>(z) * f.columns + x];
  };
  auto color = [&](const engine::Vec3& a, const engine::Vec3& b2, const engine::Vec3& c,
                   float road_d, uint32_t id) {
    engine::Vec3 n = glm::normalize(glm::cross(b2 - a, c - a));
    if (n.y < 0) n = -n;
    float height = ((a.y + b2.y + c.y) / 3 - lo) / range;
    engine::Color col = glm::mix(d.terrain_low, d.terrain_high, height);
    col = glm::mix(col, d.terrain_slope, engine::math::Clamp01((0.9f - n.y) / 0.2f));
    col = glm::mix(d.verge, col, engine::math::Clamp01((road_d - verge_edge) / 6.0f));
    float jitter = 1 + ((Hash(id) & 0xffff) / 65535.0f - 0.5f) * 0.1f;
    return engine::Color(engine::Vec3(col) * jitter, 1);
  };
  auto tri = [](Mesh& m, const engine::Vec3& a, const engine::Vec3& b2, const engine::Vec3& c,
                const engine::Color& col) {
    engine::Vec3 n = glm::normalize(glm::cross(b2 - a, c - a));
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    bool up = n.y >= 0;
    if (!up) n = -n;
    m.vertices.push_back({a, n, engine::Vec2(a.x, a.z) * 0.25f, col});
    m.vertices.push_back({up ? b2 : c, n, engine::Vec2(0), col});
    m.vertices.push_back({up ? c : b2, n, engine::Vec2(0), col});
    m.AddTriangle(base, base + 1, base + 2);
  };
  // The diagonal alternates for a less regular look; the collider uses the same split.
  auto split_ac = [](int x, int z) { return (x + z) % 2 == 0; };
  for (int tz = 0; tz < f.rows - 1; tz += kTerrainTile) {
    for (int tx = 0; tx < f.columns - 1; tx += kTerrainTile) {
      std::string name =
          "ground_" + std::to_string(tx / kTerrainTile) + "_" + std::to_string(tz / kTerrainTile);
      if (!meshes) {
        out.terrain.push_back({std::move(name), nullptr, false});
        continue;
      }
      auto mesh = std::make_shared<Mesh>();
      int z1 = std::min(f.rows - 1, tz + kTerrainTile),
          x1 = std::min(f.columns - 1, tx + kTerrainTile);
      mesh->vertices.reserve(static_cast<size_t>(z1 - tz) * (x1 - tx) * 6);
      for (int z = tz; z < z1; ++z) {
        for (int x = tx; x < x1; ++x) {
          engine::Vec3 a = point(x, z), b2 = point(x + 1, z), c = point(x + 1, z + 1),
                       e = point(x, z + 1);
          float da = dist_at(x, z), db = dist_at(x + 1, z), dc = dist_at(x + 1, z + 1),
                de = dist_at(x, z + 1);
          uint32_t id = static_cast<uint32_t>(z * f.columns + x) * 2 + seed * 7919u;
          if (split_ac(x, z)) {
            tri(*mesh, a, b2, c, color(a, b2, c, (da + db + dc) / 3, id));
            tri(*mesh, a, c, e, color(a, c, e, (da + dc + de) / 3, id + 1));
          } else {
            tri(*mesh, a, b2, e, color(a, b2, e, (da + db + de) / 3, id));
            tri(*mesh, b2, c, e, color(b2, c, e, (db + dc + de) / 3, id + 1));
          }
        }
      }
      out.terrain.push_back({std::move(name), mesh, false});
    }
  }

  auto col = std::make_shared<engine::physics::TriangleMesh>();
  col->vertices.reserve(f.heights.size());
  for (int z = 0; z < f.rows; ++z)
    for (int x = 0; x < f.columns; ++x) col->vertices.push_back(point(x, z));
  col->indices.reserve(static_cast<size_t>(f.columns - 1) * (f.rows - 1) * 6);
  auto id = [&](int x, int z) { return static_cast<uint32_t>(z * f.columns + x); };
  for (int z = 0; z + 1 < f.rows; ++z) {
    for (int x = 0; x + 1 < f.columns; ++x) {
      uint32_t a = id(x, z), b2 = id(x + 1, z), c = id(x + 1, z + 1), e = id(x, z + 1);
      if (split_ac(x, z))
        col->indices.insert(col->indices.end(), {a, c, b2, a, e, c});
      else
        col->indices.insert(col->indices.end(), {a, e, b2, b2, e, c});
    }
  }
  out.terrain_collider = col;
}

// ---- Scenery ------------------------------------------------------------------------------

float GroundAt(const TrackBuild& out, float x, float z) {
  return out.ground.Sample(x - out.ground_center.x, z - out.ground_center.z);
}

void BuildScenery(const TrackData& d, const Centerline& line, uint32_t seed, bool meshes,
                  TrackBuild& out) {
  const float hw = d.road_width / 2;
  float thickness = 0.6f;
  BarrierProfile(d.barrier_style, d.barrier_height, &thickness);
  const float barrier_outer = hw + d.barrier_offset + thickness;
  const float g_half_x = (out.ground.columns - 1) * out.ground.cell * 0.5f - 10;
  const float g_half_z = (out.ground.rows - 1) * out.ground.cell * 0.5f - 10;
  const float length = line.length();

  struct Bucket {
    Mesh mesh, far_mesh;
  };
  std::map<std::pair<int, int>, Bucket> buckets;
  std::vector<SceneryItem> large;  // items that others must not overlap

  for (size_t gi = 0; gi < d.scenery.size(); ++gi) {
    const SceneryGroup& g = d.scenery[gi];
    Rng rng(Hash(seed * 2654435761u ^ HashString(g.kind) ^ static_cast<uint32_t>(gi * 40503u)));
    SceneryModel models[kSceneryVariants];
    for (int v = 0; v < kSceneryVariants; ++v) models[v] = MakeSceneryModel(g.kind, v);

    // Tries one item; true when placed.
    auto place = [&](engine::Vec3 p, float yaw_deg, int variant, float scale) {
      const SceneryModel& model = models[variant];
      const float r = model.radius * scale;
      if (std::abs(p.x - out.ground_center.x) > g_half_x - r ||
          std::abs(p.z - out.ground_center.z) > g_half_z - r)
        return false;
      // Clear of the barrier (and so of the road) by at least a metre everywhere round it.
      if (line.DistanceXZ(p.x, p.z, barrier_outer + r + 1.0f) < barrier_outer + r + 1.0f)
        return false;
      for (const SceneryItem& o : large)
        if (glm::length(engine::Vec2(o.position.x - p.x, o.position.z - p.z)) < o.radius + r)
          return false;
      float ground = GroundAt(out, p.x, p.z);
      const float probe = r * 0.7f;
      for (engine::Vec2 q : {engine::Vec2(probe, 0), engine::Vec2(-probe, 0),
                             engine::Vec2(0, probe), engine::Vec2(0, -probe)})
        ground = std::min(ground, GroundAt(out, p.x + q.x, p.z + q.y));
      p.y = ground - 0.25f;
      engine::Mat4 m = glm::translate(engine::Mat4(1), p);
      m = glm::rotate(m, glm::radians(yaw_deg), engine::Vec3(0, 1, 0));
      m = glm::scale(m, engine::Vec3(scale));
      engine::Color tint = g.colors.empty() ? engine::Color(1)
                                            : g.colors[rng.Int(static_cast<int>(g.colors.size()))];
      int tx = static_cast<int>(std::floor(p.x / kSceneryTile));
      int tz = static_cast<int>(std::floor(p.z / kSceneryTile));
      Bucket& bucket = buckets[{tx, tz}];
      if (meshes) {
        AppendMerged(bucket.mesh, model.mesh, m, tint);
        AppendMerged(bucket.far_mesh, model.far_mesh, m, tint);
      }
      SceneryItem item{g.kind, p, r};
      out.items.push_back(item);
      if (r > 3) large.push_back(item);
      return true;
    };
    auto side_of = [&](int preferred) {
      return preferred != 0 ? preferred : (rng.U() < 0.5f ? -1 : 1);
    };
    // Yaw that turns a model's +Z toward the road from a point on `side` of it.
    auto facing = [](const CenterSample& s, int side) {
      engine::Vec3 f = s.right * static_cast<float>(-side);
      return glm::degrees(std::atan2(f.x, f.z));
    };

    switch (g.placement) {
      case Placement::kScatter: {
        int placed = 0;
        for (int attempt = 0; attempt < g.count * 6 && placed < g.count; ++attempt) {
          CenterSample s = line.At(rng.U() * length);
          int side = side_of(g.side);
          float u = rng.U();
          float lateral =
              barrier_outer + g.min_distance + u * u * (g.max_distance - g.min_distance);
          engine::Vec3 p = s.position + s.right * (side * lateral) + s.forward * rng.Range(-10, 10);
          int variant = rng.Int(kSceneryVariants);
          float scale = rng.Range(g.min_scale, g.max_scale);
          float yaw = rng.Range(0, 360);
          if (place(p, yaw, variant, scale)) ++placed;
        }
        break;
      }
      case Placement::kRoadside: {
        float to = g.to > g.from ? g.to : g.from + length;
        for (float dist = g.from; dist <= to; dist += g.spacing) {
          CenterSample s = line.At(dist);
          for (int side : {-1, 1}) {
            if (g.side != 0 && side != g.side) continue;
            int variant = rng.Int(kSceneryVariants);
            float scale = rng.Range(g.min_scale, g.max_scale);
            float lateral = barrier_outer + g.min_distance + models[variant].radius * scale;
            place(s.position + s.right * (side * lateral), facing(s, side), variant, scale);
          }
        }
        break;
      }
      case Placement::kCorners: {
        float last = -1e9f;
        const float threshold = d.kerb_min_curvature * 1.5f;
        for (const CenterSample& s : line.samples()) {
          if (std::abs(s.curvature) < threshold || s.distance - last < g.spacing) continue;
          int outside = s.curvature > 0 ? -1 : 1;  // turning right: the outside is left
          if (g.side != 0 && outside != g.side) continue;
          int variant = rng.Int(kSceneryVariants);
          float scale = rng.Range(g.min_scale, g.max_scale);
          float lateral = barrier_outer + g.min_distance + models[variant].radius * scale;
          if (place(s.position + s.right * (outside * lateral), facing(s, outside), variant, scale))
            last = s.distance;
        }
        break;
      }
    }
  }
  for (auto& [key, bucket] : buckets) {
    TrackPiece piece{"scenery_" + std::to_string(key.first) + "_" + std::to_string(key.second)};
    if (meshes) {
      // An area of models that are as simple as they come (rocks) has no simpler version.
      if (bucket.far_mesh.triangle_count() < bucket.mesh.triangle_count()) {
        piece.lod_mesh = std::make_shared<Mesh>(std::move(bucket.far_mesh));
        piece.lod_distance = kSceneryLodDistance;
      }
      piece.mesh = std::make_shared<Mesh>(std::move(bucket.mesh));
    }
    out.scenery.push_back(std::move(piece));
  }
}

// ---- Start gantry -------------------------------------------------------------------------

void BuildGantry(const TrackData& d, bool meshes, TrackBuild& out) {
  auto m = meshes ? std::make_shared<Mesh>() : nullptr;
  const float post_x = d.road_width / 2 + d.barrier_offset + 2.0f;
  const engine::Color frame(0.25f, 0.27f, 0.3f, 1), panel(0.06f, 0.06f, 0.07f, 1);
  auto box = [&](const engine::Vec3& c, const engine::Vec3& s, const engine::Color& col) {
    if (m) m->Append(engine::render::MakeBox(s, col), glm::translate(engine::Mat4(1), c));
  };
  for (float x : {-post_x, post_x})
    box(engine::Vec3(x, 3.6f, 0), engine::Vec3(0.8f, 9.2f, 0.8f), frame);
  box(engine::Vec3(0, 7.8f, 0), engine::Vec3(2 * post_x + 0.8f, 1.0f, 0.8f), frame);
  // Chequered banner on the beam, both faces.
  const int squares = static_cast<int>(2 * post_x / 1.0f);
  for (int i = 0; i < squares; ++i) {
    float x = -post_x + (i + 0.5f) * (2 * post_x / squares);
    for (int row = 0; row < 2; ++row) {
      engine::Color c = (i + row) % 2 ? engine::Color(0.95f, 0.95f, 0.95f, 1)
                                      : engine::Color(0.08f, 0.08f, 0.08f, 1);
      box(engine::Vec3(x, 7.55f + row * 0.5f, 0), engine::Vec3(2 * post_x / squares, 0.5f, 0.86f),
          c);
    }
  }
  box(engine::Vec3(0, 6.3f, -0.1f), engine::Vec3(3.6f, 1.4f, 0.5f), panel);
  box(engine::Vec3(0, 7.05f, -0.1f), engine::Vec3(0.3f, 0.4f, 0.3f), frame);
  out.lamp_positions.clear();
  for (int i = 0; i < 3; ++i) {
    engine::Vec3 c((i - 1) * 1.1f, 6.3f, -0.42f);
    // Dark hood round each lamp, facing the grid behind the line.
    if (m)
      m->Append(
          engine::render::MakeCylinder(0.55f, 0.16f, 12, engine::Color(0.12f, 0.12f, 0.13f, 1)),
          glm::rotate(glm::translate(engine::Mat4(1), c + engine::Vec3(0, 0, 0.04f)),
                      glm::radians(90.0f), engine::Vec3(1, 0, 0)));
    out.lamp_positions.push_back(c - engine::Vec3(0, 0, 0.06f));
  }
  out.gantry = m;
}

}  // namespace

float WaypointThresholdFor(const TrackData& data) {
  return data.road_width / 2 + data.barrier_offset + kRunOffMargin;
}

TrackBuild BuildTrack(const TrackData& data, const TrackBuildOptions& options) {
  TrackBuild out;
  auto line = std::make_shared<Centerline>(data.points, options.sample_spacing);
  out.centerline = line;
  out.road_width = data.road_width;
  out.waypoint_threshold = WaypointThresholdFor(data);
  if (line->samples().empty()) return out;

  BuildRoad(data, *line, options.meshes, out);
  GroundInfo info;
  BuildTerrain(data, *line, options.seed, options.meshes, out, info);
  BuildScenery(data, *line, options.seed, options.meshes, out);
  BuildGantry(data, options.meshes, out);

  // Waypoints evenly round the lap from the start line, never closer than twice the
  // threshold (plus a margin) so one threshold circle never holds two of them.
  const float min_spacing = 2 * out.waypoint_threshold + 2;
  const float spacing = std::max(options.waypoint_spacing, min_spacing);
  const int count = std::max(3, static_cast<int>(line->length() / spacing));
  for (int i = 0; i < count; ++i) out.waypoint_distances.push_back(line->length() * i / count);
  return out;
}

}  // namespace tracks
