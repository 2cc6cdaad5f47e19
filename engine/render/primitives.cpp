/*
 * Generates low-poly meshes and height fields in code. All geometry starts in Face, which gives
 * each polygon its own vertices, one flat normal and the right winding, so the shape functions
 * supply only corners in ring order and a rough outward direction. Rocks rework a sphere's
 * triangles, and trees are put together from cylinders, cones and spheres with Mesh::Append.
 * MakeHills fills a height field that MakeTerrain turns into a mesh and Sample reads back, all
 * three centring the grid on the origin. MakeNamedMesh picks a shape by its asset name, and
 * RegisterMeshAssets hooks it into the asset registry.
 */
#include "engine/render/primitives.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/assets.h"
#include "engine/core/random.h"

namespace engine::render {
namespace {

constexpr float kTau = 2 * math::kPi;

// Appends a convex polygon as a flat fan, wound so that it faces `outward`.
void Face(Mesh& m, std::initializer_list<Vec3> ring, const Vec3& outward, const Color& color,
          std::initializer_list<Vec2> uvs = {}) {
  std::vector<Vec3> p(ring);
  std::vector<Vec2> uv(uvs);
  // Without one uv per corner, the first four corners take the corners of the unit square and
  // later ones stay at (0, 0).
  if (uv.size() != p.size()) {
    uv.assign(p.size(), Vec2(0));
    static const Vec2 kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < p.size() && i < 4; ++i) uv[i] = kCorners[i];
  }
  // The first three corners alone decide the normal, so the ring needs at least three and these
  // should not lie on one line. If the normal points against `outward`, the uvs are reversed along
  // with the corners so that each corner keeps its own.
  Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
  if (glm::dot(n, outward) < 0) {
    std::reverse(p.begin(), p.end());
    std::reverse(uv.begin(), uv.end());
    n = -n;
  }
  float len = glm::length(n);
  // Corners without area fall back to `outward`, which therefore must not be zero but need not be
  // of unit length.
  n = len > 1e-12f ? n / len : glm::normalize(outward);
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (size_t i = 0; i < p.size(); ++i) m.vertices.push_back({p[i], n, uv[i], color});
  // Four corners give the triangles 0-1-2 and 0-2-3.
  for (uint32_t i = 1; i + 1 < p.size(); ++i) m.AddTriangle(base, base + i, base + i + 1);
}

// Angle 0 lies on +z and a quarter turn on +x.
Vec3 Ring(float radius, float angle, float y) {
  return Vec3(radius * std::sin(angle), y, radius * std::cos(angle));
}

// Mixes the bits so that neighbouring inputs give unrelated outputs, the same on each run.
// Distinct inputs stay distinct, and 0 maps to 0.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  x ^= x >> 16;
  return x;
}
// Keeps 24 bits, as many as a float holds exactly; the result runs from 0 to 1, both included.
float Hash01(uint32_t x) {
  return (Hash(x) & 0xffffff) / float(0xffffff);
}

}  // namespace

Mesh MakeBox(const Vec3& size, const Color& color) {
  Mesh m;
  const Vec3 h = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 n(0);
      n[axis] = float(sign);
      // u and v are the two axes that span the face, and the four sign pairs walk round its edge.
      // The order is the same for both signs, so Face reverses the ring on the negative side.
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Vec3 c[4];
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (int i = 0; i < 4; ++i) {
        c[i][axis] = sign * h[axis];
        c[i][u] = su[i] * h[u];
        c[i][v] = sv[i] * h[v];
      }
      Face(m, {c[0], c[1], c[2], c[3]}, n, color);
    }
  }
  return m;
}

Mesh MakeCylinder(float radius, float height, int segments, const Color& color) {
  Mesh m;
  segments = std::max(3, segments);
  const float y0 = -height / 2, y1 = height / 2;
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * i / segments, a1 = kTau * (i + 1) / segments;
    // The direction at the middle of the segment is the true normal of this flat side.
    Vec3 out = Ring(1, (a0 + a1) / 2, 0);
    float u0 = float(i) / segments, u1 = float(i + 1) / segments;
    Face(m,
         {Ring(radius, a0, y0), Ring(radius, a1, y0), Ring(radius, a1, y1), Ring(radius, a0, y1)},
         out, color, {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}});
  }
  // Each cap a fan from its first corner: segments - 2 triangles.
  for (int i = 1; i + 1 < segments; ++i) {
    float a1 = kTau * i / segments, a2 = kTau * (i + 1) / segments;
    Face(m, {Ring(radius, 0, y1), Ring(radius, a1, y1), Ring(radius, a2, y1)}, Vec3(0, 1, 0),
         color);
    Face(m, {Ring(radius, 0, y0), Ring(radius, a2, y0), Ring(radius, a1, y0)}, Vec3(0, -1, 0),
         color);
  }
  return m;
}

Mesh MakeCone(float radius, float height, int segments, const Color& color) {
  Mesh m;
  segments = std::max(3, segments);
  const float y0 = -height / 2, y1 = height / 2;
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * i / segments, a1 = kTau * (i + 1) / segments;
    // Going up the side moves `radius` inward and `height` up; (height, radius) is square to that,
    // since -radius * height + height * radius = 0.
    Vec3 out = Ring(height, (a0 + a1) / 2, radius);  // outward and up, by the slope
    Face(m, {Ring(radius, a0, y0), Ring(radius, a1, y0), Vec3(0, y1, 0)}, out, color);
  }
  // The base a fan from its first corner: segments - 2 triangles.
  for (int i = 1; i + 1 < segments; ++i) {
    float a1 = kTau * i / segments, a2 = kTau * (i + 1) / segments;
    Face(m, {Ring(radius, 0, y0), Ring(radius, a2, y0), Ring(radius, a1, y0)}, Vec3(0, -1, 0),
         color);
  }
  return m;
}

Mesh MakeSphere(float radius, int rings, int segments, const Color& color) {
  Mesh m;
  rings = std::max(2, rings);
  segments = std::max(3, segments);
  auto point = [&](int r, int s) {
    float theta = math::kPi * r / rings;  // 0 at the top
    float phi = kTau * s / segments;
    return Vec3(radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta),
                radius * std::sin(theta) * std::cos(phi));
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      Vec3 a = point(r, s), b = point(r, s + 1), c = point(r + 1, s + 1), d = point(r + 1, s);
      // The sphere is centred on the origin, so the mean of the corners points outward.
      Vec3 out = (a + b + c + d) * 0.25f;
      // In the first ring a and b meet at the top pole, and in the last c and d meet at the bottom
      // one, so those cells are triangles. With 4 rings and 6 segments that makes 6 + 6 + 2 * 12 =
      // 36 triangles.
      if (r == 0)
        Face(m, {a, c, d}, out, color);
      else if (r == rings - 1)
        Face(m, {a, b, d}, out, color);
      else
        Face(m, {a, b, c, d}, out, color);
    }
  }
  return m;
}

Mesh MakePlane(float size_x, float size_z, int subdivisions, const Color& color) {
  Mesh m;
  subdivisions = std::max(1, subdivisions);
  for (int z = 0; z < subdivisions; ++z) {
    for (int x = 0; x < subdivisions; ++x) {
      float u0 = float(x) / subdivisions, u1 = float(x + 1) / subdivisions;
      float v0 = float(z) / subdivisions, v1 = float(z + 1) / subdivisions;
      auto p = [&](float u, float v) { return Vec3((u - 0.5f) * size_x, 0, (v - 0.5f) * size_z); };
      // The uvs run from 0 to 1 over the whole plane, not over each cell.
      Face(m, {p(u0, v0), p(u1, v0), p(u1, v1), p(u0, v1)}, Vec3(0, 1, 0), color,
           {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
    }
  }
  return m;
}

RibbonProfile RibbonProfile::Block(float height) {
  // Left side, top and right side, with no underside. x is a fraction of the ribbon's width, while
  // y is a height in world units.
  return {{{-0.5f, 0}, {-0.5f, height}, {0.5f, height}, {0.5f, 0}}};
}

Mesh MakeRibbon(const std::vector<Vec3>& path, const RibbonOptions& o) {
  Mesh m;
  const size_t n = path.size();
  if (n < 2 || o.profile.points.size() < 2) return m;
  const Vec3 up(0, 1, 0);
  // Frame at each path point: right is horizontal and square to the tangent.
  std::vector<Vec3> right(n);
  for (size_t i = 0; i < n; ++i) {
    // The tangent runs from the previous point to the next. An open path uses the point itself at
    // its ends, a closed one wraps round.
    size_t prev = i > 0 ? i - 1 : (o.closed ? n - 1 : 0);
    size_t next = i + 1 < n ? i + 1 : (o.closed ? 0 : n - 1);
    Vec3 t = path[next] - path[prev];
    // Dropping the slope keeps the cross-section upright and its width horizontal on climbs. Where
    // the neighbours coincide or lie straight above each other, +z stands in for the direction.
    t.y = 0;
    if (glm::length(t) < 1e-6f) t = Vec3(0, 0, 1);
    right[i] = glm::normalize(glm::cross(up, glm::normalize(t)));
  }
  const float uv_length = o.uv_length > 0 ? o.uv_length : o.width;
  // A closed path has one segment more, from the last point back to the first.
  const size_t segments = o.closed ? n : n - 1;
  float distance = 0;
  const auto& prof = o.profile.points;
  for (size_t i = 0; i < segments; ++i) {
    size_t j = (i + 1) % n;
    float seg_len = glm::length(path[j] - path[i]);
    // A segment has a single colour, chosen at its middle: with a stripe length of 2, a segment
    // from 3 to 5 gives 4 / 2 = stripe 2, which with two colours is colour 0 again.
    size_t stripe = o.stripe_length > 0
                        ? static_cast<size_t>((distance + seg_len * 0.5f) / o.stripe_length)
                        : 0;
    const Color& color = o.colors.empty() ? Color(1) : o.colors[stripe % o.colors.size()];
    float v0 = distance / uv_length, v1 = (distance + seg_len) / uv_length;
    for (size_t k = 0; k + 1 < prof.size(); ++k) {
      Vec2 q0 = prof[k], q1 = prof[k + 1];
      auto at = [&](size_t p, Vec2 q) {
        return path[p] + right[p] * (q.x * o.width + o.offset) + up * q.y;
      };
      // The profile runs left to right over the top, so its outward side is to the left of
      // each segment's direction in profile space.
      Vec2 d = q1 - q0;
      Vec3 mid_right = glm::normalize(right[i] + right[j]);
      // d.x is a fraction of the width and is scaled to world units to match d.y. For Block's left
      // side d is (0, height), so `out` points left; for its top d is (1, 0), so it points up.
      Vec3 out = mid_right * (-d.y) + up * (d.x * o.width);
      // u is spread evenly over the profile's points, whatever their spacing: Block gets 0, 1/3,
      // 2/3 and 1.
      float u0 = float(k) / (prof.size() - 1), u1 = float(k + 1) / (prof.size() - 1);
      Face(m, {at(i, q0), at(i, q1), at(j, q1), at(j, q0)}, out, color,
           {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
    }
    distance += seg_len;
  }
  return m;
}

float HeightField::Sample(float x, float z) const {
  if (columns < 1 || rows < 1) return 0;
  // Turns world units into grid steps from the first corner: with 5 columns, x = 0 falls on column
  // 2. Positions outside the grid are clamped and get the height of its edge.
  float fx = x / cell + (columns - 1) * 0.5f, fz = z / cell + (rows - 1) * 0.5f;
  fx = math::Clamp(fx, 0, float(columns - 1));
  fz = math::Clamp(fz, 0, float(rows - 1));
  int x0 = std::min(int(fx), columns - 1), z0 = std::min(int(fz), rows - 1);
  // On the last column or row both neighbours are the same point, so nothing is read past the end.
  int x1 = std::min(x0 + 1, columns - 1), z1 = std::min(z0 + 1, rows - 1);
  float tx = fx - x0, tz = fz - z0;
  float a = At(x0, z0) + (At(x1, z0) - At(x0, z0)) * tx;
  float b = At(x0, z1) + (At(x1, z1) - At(x0, z1)) * tx;
  // Blends all four corners of the cell, whereas MakeTerrain splits it into two flat triangles, so
  // inside a cell the two can differ slightly.
  return a + (b - a) * tz;
}

HeightField MakeHills(int columns, int rows, float cell, float amplitude, float feature_size,
                      uint32_t seed, float flat_radius, float blend) {
  HeightField f;
  f.columns = std::max(2, columns);
  f.rows = std::max(2, rows);
  f.cell = cell;
  f.heights.resize(static_cast<size_t>(f.columns) * f.rows);
  // The seed shifts the window into the noise. The remainders keep the offsets small, so float
  // coordinates stay precise.
  const float ox = (seed % 997) * 13.1f, oz = (seed % 991) * 7.3f;
  const float scale = feature_size > 0 ? 1.0f / feature_size : 0.05f;
  for (int z = 0; z < f.rows; ++z) {
    for (int x = 0; x < f.columns; ++x) {
      float wx = (x - (f.columns - 1) * 0.5f) * cell, wz = (z - (f.rows - 1) * 0.5f) * cell;
      // Broad hills plus a weaker layer 2.7 times as fine, with the offsets swapped.
      float h = PerlinNoise(wx * scale + ox, wz * scale + oz) * 0.7f +
                PerlinNoise(wx * scale * 2.7f + oz, wz * scale * 2.7f + ox) * 0.3f;
      float r = std::sqrt(wx * wx + wz * wz);
      float t =
          blend > 0 ? math::Clamp01((r - flat_radius) / blend) : (r > flat_radius ? 1.f : 0.f);
      // Smooths the ramp from the flat middle to full height: with flat_radius 20 and blend 10, a
      // point at 22.5 has t = 0.25 and keeps about 0.16 of its height. 0 and 1 are unchanged, so a
      // blend of 0 stays a sharp step.
      t = t * t * (3 - 2 * t);
      f.heights[static_cast<size_t>(z) * f.columns + x] = h * amplitude * t;
    }
  }
  return f;
}

Mesh MakeTerrain(const HeightField& f, const TerrainStyle& style) {
  Mesh m;
  if (f.columns < 2 || f.rows < 2) return m;
  float lo = f.heights[0], hi = f.heights[0];
  for (float h : f.heights) lo = std::min(lo, h), hi = std::max(hi, h);
  // The lower limit keeps a level field from dividing by zero; it then takes the low colour.
  const float range = std::max(hi - lo, 1e-3f);
  auto p = [&](int x, int z) {
    return Vec3((x - (f.columns - 1) * 0.5f) * f.cell, f.At(x, z),
                (z - (f.rows - 1) * 0.5f) * f.cell);
  };
  m.vertices.reserve(static_cast<size_t>(f.columns - 1) * (f.rows - 1) * 6);
  auto shade = [&](const Vec3& a, const Vec3& b, const Vec3& c, uint32_t id) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    // The corners as passed may wind downward; the slope test below needs the upward normal.
    if (n.y < 0) n = -n;
    float height = ((a.y + b.y + c.y) / 3 - lo) / range;
    Color col = glm::mix(style.low, style.high, height);
    // n.y is the cosine of the slope: no slope colour down to 0.92 (about 23 degrees), half at
    // 0.82 and all of it from 0.72 (about 44 degrees).
    float steep = math::Clamp01((0.92f - n.y) / 0.2f);
    col = glm::mix(col, style.slope, steep);
    float jitter = 1 + (Hash01(id) - 0.5f) * 2 * style.color_noise;
    return Color(Vec3(col) * jitter, 1);
  };
  for (int z = 0; z + 1 < f.rows; ++z) {
    for (int x = 0; x + 1 < f.columns; ++x) {
      Vec3 a = p(x, z), b = p(x + 1, z), c = p(x + 1, z + 1), d = p(x, z + 1);
      // Doubled so that each of the cell's two triangles has its own id, and with it its own
      // repeatable colour noise.
      uint32_t id = static_cast<uint32_t>(z * f.columns + x) * 2;
      // Alternate the diagonal for a less regular look.
      if ((x + z) % 2 == 0) {
        Face(m, {a, b, c}, Vec3(0, 1, 0), shade(a, b, c, id));
        Face(m, {a, c, d}, Vec3(0, 1, 0), shade(a, c, d, id + 1));
      } else {
        Face(m, {a, b, d}, Vec3(0, 1, 0), shade(a, b, d, id));
        Face(m, {b, c, d}, Vec3(0, 1, 0), shade(b, c, d, id + 1));
      }
    }
  }
  // Replaces the uvs set by Face with ones taken from the position, which run on across cells and
  // repeat every 4 units.
  for (Vertex& v : m.vertices) v.uv = Vec2(v.position.x, v.position.z) / 4.0f;
  return m;
}

Mesh MakeRock(uint32_t seed, const Color& color) {
  Mesh sphere = MakeSphere(0.5f, 4, 6);
  Mesh m;
  // Jitter each distinct corner the same way so the faces stay closed.
  auto jitter = [&](const Vec3& p) {
    // Face stores a shared corner once per polygon. Rounding to thousandths absorbs float
    // differences between those copies, so they get one key and move together.
    uint32_t key = Hash(seed ^ Hash(uint32_t(std::lround(p.x * 1000)) * 73856093u ^
                                    uint32_t(std::lround(p.y * 1000)) * 19349663u ^
                                    uint32_t(std::lround(p.z * 1000)) * 83492791u));
    // Scales a corner by 0.75 to 1.25 and flattens the rock: the top at 0.5 ends up between 0.2625
    // and 0.4375.
    float s = 0.75f + 0.5f * Hash01(key);
    return Vec3(p.x * s, p.y * s * 0.7f, p.z * s);
  };
  for (size_t i = 0; i + 2 < sphere.indices.size(); i += 3) {
    Vec3 a = jitter(sphere.vertices[sphere.indices[i]].position);
    Vec3 b = jitter(sphere.vertices[sphere.indices[i + 1]].position);
    Vec3 c = jitter(sphere.vertices[sphere.indices[i + 2]].position);
    float shade = 0.85f + 0.3f * Hash01(seed + uint32_t(i));
    Vec3 out = (a + b + c) / 3.0f;
    Face(m, {a, b, c}, out, Color(Vec3(color) * shade, color.a));
  }
  return m;
}

Mesh MakePineTree(int tiers, int segments) {
  Mesh m;
  tiers = std::max(1, tiers);
  segments = std::max(4, segments);
  const Color trunk(0.45f, 0.3f, 0.2f, 1);
  // The trunk is built round its centre, so lifting it by half its height stands it on y = 0.
  m.Append(MakeCylinder(0.12f, 0.6f, segments - 1, trunk),
           glm::translate(Mat4(1), Vec3(0, 0.3f, 0)));
  for (int i = 0; i < tiers; ++i) {
    float t = float(i) / tiers;
    float radius = 0.55f - 0.3f * t, height = 0.7f - 0.2f * t;
    // Tiers start 0.42 apart but are taller than that at first: the lowest spans 0.45 to 1.15 and
    // the next starts at 0.87, so they overlap and the trunk's top at 0.6 is hidden.
    float y = 0.45f + i * 0.42f + height / 2;
    Color green(0.18f + 0.05f * i, 0.42f + 0.06f * i, 0.22f, 1);
    m.Append(MakeCone(radius, height, segments, green), glm::translate(Mat4(1), Vec3(0, y, 0)));
  }
  return m;
}

Mesh MakeRoundTree(int segments) {
  Mesh m;
  segments = std::max(4, segments);
  const Color trunk(0.47f, 0.33f, 0.22f, 1);
  m.Append(MakeCylinder(0.1f, 0.9f, segments - 1, trunk),
           glm::translate(Mat4(1), Vec3(0, 0.45f, 0)));
  // The crown spans 0.7 to 1.7 and so covers the trunk's top at 0.9.
  m.Append(MakeSphere(0.5f, 4, segments, Color(0.35f, 0.58f, 0.24f, 1)),
           glm::translate(Mat4(1), Vec3(0, 1.2f, 0)));
  m.Append(MakeSphere(0.32f, 3, segments - 1, Color(0.42f, 0.64f, 0.27f, 1)),
           glm::translate(Mat4(1), Vec3(0.25f, 1.45f, 0.1f)));
  return m;
}

std::shared_ptr<Mesh> MakeNamedMesh(std::string_view name, std::string& error) {
  std::string_view base = name;
  // 0 means no count was given; an explicit one is at least 3, so the two cannot be confused.
  int count = 0;
  if (size_t at = name.find('@'); at != std::string_view::npos) {
    base = name.substr(0, at);
    std::string_view digits = name.substr(at + 1);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (ec != std::errc() || ptr != digits.data() + digits.size() || count < 3 || count > 256) {
      error = "mesh \"" + std::string(name) + "\": the count after @ must be 3..256";
      return nullptr;
    }
  }
  // The count means segments for round shapes, subdivisions for a plane, the seed for a rock and
  // tiers for a pine; box, quad and tree_round accept and ignore it. "sphere@12" has 7 rings,
  // while plain "sphere" has 8, both with 12 segments.
  auto out = std::make_shared<Mesh>();
  if (base == "box")
    *out = MakeBox();
  else if (base == "cylinder")
    *out = MakeCylinder(0.5f, 1, count ? count : 16);
  else if (base == "cone")
    *out = MakeCone(0.5f, 1, count ? count : 16);
  else if (base == "sphere")
    *out = MakeSphere(0.5f, count ? count / 2 + 1 : 8, count ? count : 12);
  else if (base == "plane")
    *out = MakePlane(10, 10, count ? count : 1);
  else if (base == "quad")
    *out = MakePlane(1, 1, 1);
  else if (base == "rock")
    *out = MakeRock(static_cast<uint32_t>(count));
  else if (base == "tree_pine")
    *out = MakePineTree(count ? count : 3);
  else if (base == "tree_round")
    *out = MakeRoundTree();
  else {
    error = "unknown mesh \"" + std::string(name) +
            "\" (known: box, cylinder, cone, sphere, plane, quad, rock, tree_pine, tree_round)";
    return nullptr;
  }
  return out;
}

void RegisterMeshAssets() {
  // Makes repeated calls harmless.
  if (Assets::Global().HasKind(Mesh::kAssetKind)) return;
  Assets::Global().AddKind(Mesh::kAssetKind,
                           [](std::string_view name, std::string& error) -> std::shared_ptr<void> {
                             // A null result passes through as null, with the reason in `error`.
                             return MakeNamedMesh(name, error);
                           });
}

}  // namespace engine::render
