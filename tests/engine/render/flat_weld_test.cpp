#include "engine/render/flat_weld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/render/packed_vertex.h"
#include "engine/render/primitives.h"

namespace engine::render {
namespace {

bool SamePlace(const Vertex& a, const Vertex& b, bool with_uv) {
  return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
         (!with_uv || std::memcmp(&a.uv, &b.uv, sizeof a.uv) == 0);
}
bool SameFace(const Vertex& a, const Vertex& b) {
  return PackNormal(a.normal) == PackNormal(b.normal) && PackColor(a.color) == PackColor(b.color);
}

// What the GPU draws from `w` is `m`: each triangle's corners at their places in the same
// cyclic order (the winding), its last corner carrying the triangle's normal and colour.
void ExpectDrawsTheMesh(const Mesh& m, const FlatWeld& w, bool with_uv, const std::string& what) {
  ASSERT_EQ(w.indices.size(), m.indices.size()) << what;
  for (uint32_t s : w.source) ASSERT_LT(s, m.vertices.size()) << what;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vertex* gpu[3];
    for (int k = 0; k < 3; ++k) {
      ASSERT_LT(w.indices[t + k], w.source.size()) << what;
      gpu[k] = &m.vertices[w.source[w.indices[t + k]]];
    }
    int turn = -1;
    for (int r = 0; r < 3 && turn < 0; ++r) {
      bool all = true;
      for (int k = 0; k < 3; ++k)
        all = all && SamePlace(*gpu[k], m.vertices[m.indices[t + (k + r) % 3]], with_uv);
      if (all) turn = r;
    }
    ASSERT_GE(turn, 0) << what << ": triangle " << t / 3 << " lost a corner or its winding";
    EXPECT_TRUE(SameFace(*gpu[2], m.vertices[m.indices[t + (2 + turn) % 3]]))
        << what << ": triangle " << t / 3;
  }
}

// A strip of flat quads along x, one colour each, sharing their edges.
Mesh QuadStrip(const std::vector<Color>& colors) {
  Mesh m;
  for (size_t i = 0; i < colors.size(); ++i) {
    const float x = static_cast<float>(i);
    m.AddFlatTriangle({x, 0, 0}, {x, 0, 1}, {x + 1, 0, 1}, colors[i]);
    m.AddFlatTriangle({x, 0, 0}, {x + 1, 0, 1}, {x + 1, 0, 0}, colors[i]);
  }
  return m;
}

TEST(FlatWeld, DrawsEveryMeshAsItIsOnFewerVertices) {
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
  HeightField field;
  field.columns = field.rows = 6;
  field.cell = 2;
  field.heights.resize(36);
  for (size_t i = 0; i < field.heights.size(); ++i)
    field.heights[i] = static_cast<float>(i % 7) * 0.3f;
  const struct {
    const char* name;
    Mesh mesh;
  } cases[] = {
      {"box", MakeBox(Vec3(1, 2, 3), red)},
      {"cylinder", MakeCylinder(0.5f, 1, 8)},
      {"sphere", MakeSphere(0.5f, 6, 8)},
      {"pine", MakePineTree()},
      {"terrain", MakeTerrain(field)},
      {"strip of one colour", QuadStrip({red, red, red})},
      {"strip of two colours", QuadStrip({red, blue, red, blue})},
  };
  for (const auto& c : cases) {
    for (bool with_uv : {false, true}) {
      const std::string what = std::string(c.name) + (with_uv ? " with uvs" : "");
      const FlatWeld w = WeldFlat(c.mesh, with_uv);
      ExpectDrawsTheMesh(c.mesh, w, with_uv, what);
      EXPECT_EQ(w.mixed_triangles, 0u) << what;
      if (!with_uv) {
        EXPECT_LT(w.source.size(), c.mesh.vertices.size()) << what;
      }
    }
  }
}

TEST(FlatWeld, SharesCornersOfOneFaceAndKeepsUvsApart) {
  // Four triangles over six places: one vertex per place suffices when every face can take a
  // corner of its own as its last one.
  const Mesh strip = QuadStrip({Color(1, 0, 0, 1), Color(0, 0, 1, 1)});
  EXPECT_EQ(WeldFlat(strip, false).source.size(), 6u);
  // AddFlatTriangle gives the corners of each triangle uvs of their own (0,0), (1,0), (0,1):
  // with uvs, only corners whose uvs agree meet.
  const FlatWeld with_uv = WeldFlat(strip, true);
  ExpectDrawsTheMesh(strip, with_uv, true, "strip");
  EXPECT_GT(with_uv.source.size(), 6u);
}

TEST(FlatWeld, LeavesTrianglesOfMixedCornersOnTheirOwnVertices) {
  Mesh m = QuadStrip({Color(1, 0, 0, 1)});
  m.vertices[0].color = Color(0, 1, 0, 1);  // the first triangle's first corner only
  const FlatWeld w = WeldFlat(m, false);
  EXPECT_EQ(w.mixed_triangles, 1u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(w.source[w.indices[k]], m.indices[k]);
  ExpectDrawsTheMesh(m, w, false, "mixed");
}

TEST(FlatWeld, IndicesOutOfRangeComeBackUnwelded) {
  Mesh m = QuadStrip({Color(1, 0, 0, 1)});
  m.indices.back() = 99;
  const FlatWeld w = WeldFlat(m, false);
  EXPECT_EQ(w.indices, m.indices);
  ASSERT_EQ(w.source.size(), m.vertices.size());
  for (size_t i = 0; i < w.source.size(); ++i) EXPECT_EQ(w.source[i], i);
}

}  // namespace
}  // namespace engine::render
