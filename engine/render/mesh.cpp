/*
 * Computes bounds and appends or recolours geometry in a mesh's CPU-side arrays. New triangles
 * index vertices by their position in the array, so geometry goes on the end and earlier indices
 * stay valid. Append and Tint mark the mesh changed themselves; after the Add functions or direct
 * edits, calling Touch is left to the caller.
 */
#include "engine/render/mesh.h"

#include <algorithm>

namespace engine::render {

Bounds Mesh::ComputeBounds() const {
  if (vertices.empty()) return {};
  Bounds b{vertices[0].position, vertices[0].position};
  for (const Vertex& v : vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

void Mesh::AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  AddTriangle(a, b, c);
  AddTriangle(a, c, d);
}

void Mesh::AddFlatTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color) {
  Vec3 n = glm::cross(b - a, c - a);
  float len = glm::length(n);
  // A triangle with almost no area has no usable direction, so it gets an upward normal instead of
  // a division by zero.
  n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
  uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.push_back({a, n, Vec2(0, 0), color});
  vertices.push_back({b, n, Vec2(1, 0), color});
  vertices.push_back({c, n, Vec2(0, 1), color});
  AddTriangle(base, base + 1, base + 2);
}

void Mesh::Append(const Mesh& other, const Mat4& m, const Color& tint) {
  // The inverse transpose keeps normals square to their surfaces under uneven scaling; it needs an
  // invertible `m`, so no axis may be scaled to zero.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  // A mirroring transform flips the winding; swap two corners to keep it outward.
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
  // `other` must be another mesh: its vertices are read while this array grows.
  uint32_t base = static_cast<uint32_t>(vertices.size());
  vertices.reserve(vertices.size() + other.vertices.size());
  for (const Vertex& v : other.vertices) {
    Vertex t = v;
    t.position = Vec3(m * Vec4(v.position, 1));
    t.normal = glm::normalize(nm * v.normal);
    t.color = v.color * tint;
    vertices.push_back(t);
  }
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    uint32_t a = other.indices[i] + base, b = other.indices[i + 1] + base,
             c = other.indices[i + 2] + base;
    if (mirrored) std::swap(b, c);
    AddTriangle(a, b, c);
  }
  Touch();
}

void Mesh::Tint(const Color& color) {
  for (Vertex& v : vertices) v.color *= color;
  Touch();
}

}  // namespace engine::render
