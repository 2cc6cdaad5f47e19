// A mesh vertex as the GPU holds it: 28 bytes instead of the 48 of Vertex, or 20 without its
// uv (kept only for meshes a renderer draws with a texture; the shaders read a missing uv as
// 0). The normal is signed-normalised 10-bit (GL_INT_2_10_10_10_REV) and the colour 8-bit,
// both read as floats by the shaders; positions and uvs stay full floats.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/render/mesh.h"

namespace engine::render {

struct PackedVertex {
  float position[3];
  uint32_t normal;
  uint8_t color[4];
  float uv[2];  // last: a vertex without it is the first kStrideWithoutUv bytes
};
static_assert(sizeof(PackedVertex) == 28, "the vertex layout is tight");
constexpr size_t kStrideWithoutUv = offsetof(PackedVertex, uv);

// The normal as three signed 10-bit fields (x lowest), clamped to [-1, 1].
inline uint32_t PackNormal(const Vec3& n) {
  auto q = [](float v) {
    const int i = static_cast<int>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f));
    return static_cast<uint32_t>(i) & 0x3ffu;
  };
  return q(n.x) | q(n.y) << 10 | q(n.z) << 20;
}

// The colour as four 8-bit channels, r in the lowest byte, clamped to [0, 1].
inline uint32_t PackColor(const Color& c) {
  auto unorm8 = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return unorm8(c.r) | unorm8(c.g) << 8 | unorm8(c.b) << 16 | unorm8(c.a) << 24;
}

// The first `stride` bytes (kStrideWithoutUv or sizeof(PackedVertex)) of `v` packed, at `out`.
inline void PackVertex(const Vertex& v, size_t stride, uint8_t* out) {
  const uint32_t c = PackColor(v.color);
  const PackedVertex p{{v.position.x, v.position.y, v.position.z},
                       PackNormal(v.normal),
                       {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)},
                       {v.uv.x, v.uv.y}};
  std::memcpy(out, &p, stride);
}

}  // namespace engine::render
