// Mesh: triangle geometry held on the CPU, generated in code (see primitives.h) and shared as
// an asset ("mesh:box"). The renderer uploads it to the GPU on first use and again whenever
// `version` goes up; the headless backend never touches it. A mesh marked drawn_only gives
// its vertices and indices up once uploaded.
//
// Winding: seen from the side the normal points to, a triangle's corners a, b, c satisfy
// dot(cross(b - a, c - a), normal) > 0. Main thread only (assets are built at scene load).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

struct Vertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  Vec2 uv{0, 0};
  Color color{1, 1, 1, 1};
};

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Mesh {
 public:
  static constexpr const char* kAssetKind = "mesh";

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle

  size_t triangle_count() const { return indices.size() / 3; }
  // Axis-aligned box around every vertex; zero-size at the origin when empty.
  Bounds ComputeBounds() const;
  // Marks the data changed so the GPU copy is refreshed before the next draw.
  void Touch() { ++version; }
  // Appends a triangle / quad of existing vertex indices.
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);  // a-b-c, a-c-d
  // Appends a flat-shaded triangle with its own three vertices (low-poly look).
  void AddFlatTriangle(const Vec3& a, const Vec3& b, const Vec3& c, const Color& color);
  // Appends `other` transformed by `m` (normals by its inverse transpose), tinted by `tint`.
  void Append(const Mesh& other, const Mat4& m = Mat4(1.0f), const Color& tint = Color(1));
  // Multiplies every vertex colour by `color`.
  void Tint(const Color& color);

  uint64_t version = 1;
  // Set by a maker whose mesh nothing but one renderer reads (a track's pieces, generated
  // meshes): the upload then frees `vertices` and `indices`, and the GPU holds the only copy.
  // Shared assets keep theirs.
  bool drawn_only = false;
};

}  // namespace engine::render
