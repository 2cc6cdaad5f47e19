/*
 * Builds meshes and height fields on the CPU and checks their geometry against values worked out
 * by hand. Two helpers carry the checks shared by many shapes: one compares each triangle's
 * winding with its stored normals, the other compares normals with the direction from the origin.
 * Triangle counts, bounds, colours and texture coordinates are then checked per shape. Several
 * ribbon checks read vertices by index and so depend on four vertices being written per quad.
 */
#include "engine/render/primitives.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::render {
namespace {

// Every triangle faces the way its vertex normals say, and normals are unit length.
void ExpectConsistentWinding(const Mesh& m, const std::string& what) {
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    // Counter-clockwise corners give a cross product along the outward side; its length is twice
    // the triangle's area.
    Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(n) < 1e-9f) continue;  // degenerate slivers carry no facing
    ASSERT_GT(glm::dot(n, a.normal), 0) << what << " triangle " << i / 3;
    ASSERT_NEAR(glm::length(a.normal), 1, 1e-4) << what;
  }
}

// Closed convex shapes: every face normal points away from the centre.
void ExpectOutward(const Mesh& m, const std::string& what) {
  // The shape must be centred on the origin, since a triangle's centroid is taken as the direction
  // outwards. Flat sheets through the origin fail, as their dot product is zero.
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const Vertex& a = m.vertices[m.indices[i]];
    const Vertex& b = m.vertices[m.indices[i + 1]];
    const Vertex& c = m.vertices[m.indices[i + 2]];
    Vec3 centre = (a.position + b.position + c.position) / 3.0f;
    ASSERT_GT(glm::dot(centre, a.normal), 0) << what << " triangle " << i / 3;
  }
}

struct ShapeCase {
  const char* name;
  std::function<Mesh()> make;
  size_t triangles;
  Vec3 min, max;
};

TEST(Primitives, ShapesHaveExpectedCountsBoundsAndOutwardFaces) {
  // The counts follow from the segments. The sphere has 4 rings of 8: the two at the poles are
  // single triangles, 8 each, and the two between are quads, 16 each, making 48.
  const ShapeCase cases[] = {
      {"box", [] { return MakeBox(Vec3(2, 4, 6)); }, 12, {-1, -2, -3}, {1, 2, 3}},
      {"cylinder",
       [] { return MakeCylinder(0.5f, 2, 8); },
       8 * 2 + 2 * (8 - 2),  // sides, and each cap a fan of segments - 2
       {-0.5f, -1, -0.5f},
       {0.5f, 1, 0.5f}},
      {"cone", [] { return MakeCone(1, 1, 4); }, 4 + (4 - 2), {-1, -0.5f, -1}, {1, 0.5f, 1}},
      {"sphere", [] { return MakeSphere(1, 4, 8); }, 8 * 2 + 8 * 2 * 2, {-1, -1, -1}, {1, 1, 1}},
  };
  for (const ShapeCase& c : cases) {
    Mesh m = c.make();
    EXPECT_EQ(m.triangle_count(), c.triangles) << c.name;
    Bounds b = m.ComputeBounds();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.min[k], c.min[k], 1e-4) << c.name << " axis " << k;
      EXPECT_NEAR(b.max[k], c.max[k], 1e-4) << c.name << " axis " << k;
    }
    ExpectConsistentWinding(m, c.name);
    ExpectOutward(m, c.name);
  }
}

TEST(Primitives, PlaneFacesUpWithUvsAcrossIt) {
  Mesh m = MakePlane(4, 2, 3);
  EXPECT_EQ(m.triangle_count(), 2u * 3 * 3);
  ExpectConsistentWinding(m, "plane");
  for (const Vertex& v : m.vertices) {
    EXPECT_EQ(v.normal, Vec3(0, 1, 0));
    // The plane is 4 by 2 around the origin, so x from -2 to 2 maps to u from 0 to 1, and z from
    // -1 to 1 does the same for v.
    EXPECT_NEAR(v.uv.x, v.position.x / 4 + 0.5f, 1e-5);
    EXPECT_NEAR(v.uv.y, v.position.z / 2 + 0.5f, 1e-5);
  }
}

TEST(Primitives, ClosedRibbonJoinsBackToItsStart) {
  const std::vector<Vec3> square{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
  RibbonOptions o;
  o.width = 2;
  o.closed = true;
  Mesh closed = MakeRibbon(square, o);
  o.closed = false;
  Mesh open = MakeRibbon(square, o);
  EXPECT_EQ(closed.triangle_count(), 4u * 2);  // four segments, one flat strip each
  EXPECT_EQ(open.triangle_count(), 3u * 2);
  ExpectConsistentWinding(closed, "ribbon");
  for (const Vertex& v : closed.vertices) EXPECT_NEAR(v.normal.y, 1, 1e-5);
  // The corners are mitred by the averaged tangent, so the strip spans 2 * sqrt(2) / 2
  // metres either side of the corner diagonally.
  Bounds b = closed.ComputeBounds();
  // Half the width, 1 m, is laid along the corner's diagonal, which adds sqrt(0.5), about 0.71, on
  // each axis.
  EXPECT_NEAR(b.max.x, 10 + std::sqrt(0.5f), 1e-3);
  EXPECT_NEAR(b.min.z, -10 - std::sqrt(0.5f), 1e-3);
  // The v coordinate runs on along the whole loop: 80 m of path at uv_length = width.
  float max_v = 0;
  // Reaching 40 takes separate vertices at the seam: sharing the first ones, with v = 0, would run
  // the texture backwards over the last segment.
  for (const Vertex& v : closed.vertices) max_v = std::max(max_v, v.uv.y);
  EXPECT_NEAR(max_v, 80.0f / 2, 1e-3);
}

TEST(Primitives, RibbonBlockProfileFacesAwayFromItsBody) {
  // A straight kerb along +Z: the left wall faces -X, the top +Y, the right wall +X.
  RibbonOptions o;
  o.width = 1;
  o.profile = RibbonProfile::Block(0.2f);
  Mesh m = MakeRibbon({{0, 0, 0}, {0, 0, 10}}, o);
  ASSERT_EQ(m.triangle_count(), 3u * 2);
  ExpectConsistentWinding(m, "kerb");
  // Each of the three faces has four vertices of its own, so 0, 4 and 8 are the first of each.
  EXPECT_NEAR(m.vertices[0].normal.x, -1, 1e-5);
  EXPECT_NEAR(m.vertices[4].normal.y, 1, 1e-5);
  EXPECT_NEAR(m.vertices[8].normal.x, 1, 1e-5);
  EXPECT_NEAR(m.ComputeBounds().max.y, 0.2f, 1e-5);
}

TEST(Primitives, RibbonStripesAlternateColoursAndOffsetShiftsSideways) {
  RibbonOptions o;
  o.width = 1;
  o.offset = 3;
  o.colors = {Color(1, 0, 0, 1), Color(1, 1, 1, 1)};
  // Segments are as long as a stripe, so the three of them take colours 0, 1 and 0 again.
  o.stripe_length = 1;
  Mesh m = MakeRibbon({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}, o);
  ASSERT_EQ(m.triangle_count(), 6u);
  EXPECT_EQ(m.vertices[0].color, o.colors[0]);
  EXPECT_EQ(m.vertices[4].color, o.colors[1]);
  EXPECT_EQ(m.vertices[8].color, o.colors[0]);
  Bounds b = m.ComputeBounds();
  // A strip 1 wide, moved 3 sideways, covers 2.5 to 3.5.
  EXPECT_NEAR(b.min.x, 2.5f, 1e-5);  // +X is right of a path heading +Z
  EXPECT_NEAR(b.max.x, 3.5f, 1e-5);
}

TEST(Primitives, RibbonNeedsTwoPoints) {
  EXPECT_TRUE(MakeRibbon({{0, 0, 0}}, {}).vertices.empty());
  EXPECT_TRUE(MakeRibbon({}, {}).vertices.empty());
}

TEST(Primitives, TerrainCoversTheFieldAndFacesUp) {
  HeightField f = MakeHills(9, 5, 2, 10, 20, 7, 3, 4);
  EXPECT_FLOAT_EQ(f.Sample(0, 0), 0);  // inside the flat radius
  Mesh m = MakeTerrain(f);
  // 9 by 5 samples enclose 8 by 4 cells of two triangles. At 2 m a cell the field is 16 by 8 m,
  // centred on the origin.
  EXPECT_EQ(m.triangle_count(), 2u * 8 * 4);
  ExpectConsistentWinding(m, "terrain");
  for (const Vertex& v : m.vertices) EXPECT_GT(v.normal.y, 0);
  Bounds b = m.ComputeBounds();
  EXPECT_NEAR(b.min.x, -8, 1e-5);
  EXPECT_NEAR(b.max.z, 4, 1e-5);
}

TEST(Primitives, HeightFieldSamplesBilinearlyAndClampsAtEdges) {
  HeightField f;
  f.columns = 2;
  f.rows = 2;
  f.cell = 2;
  f.heights = {0, 2, 4, 6};  // x then z
  // The four samples lie at x and z of -1 and 1, so the centre is their mean, 12 / 4 = 3. The far
  // point (50, -50) clamps to the corner (1, -1), which holds 2.
  EXPECT_FLOAT_EQ(f.Sample(0, 0), 3);
  EXPECT_FLOAT_EQ(f.Sample(-1, -1), 0);
  EXPECT_FLOAT_EQ(f.Sample(1, 1), 6);
  EXPECT_FLOAT_EQ(f.Sample(50, -50), 2);
}

TEST(Primitives, NamedMeshesParseSegmentCountsAndRejectUnknownNames) {
  std::string error;
  auto cyl = MakeNamedMesh("cylinder@8", error);
  ASSERT_TRUE(cyl) << error;
  EXPECT_EQ(cyl->triangle_count(), 28u);
  // Covers an unknown shape, too few segments, a count that is no number, an empty count and one
  // that is too large.
  for (const char* bad : {"teapot", "cylinder@2", "cylinder@x", "box@", "sphere@999"}) {
    error.clear();
    EXPECT_FALSE(MakeNamedMesh(bad, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
  for (const char* good :
       {"box", "cone", "sphere", "plane", "quad", "rock", "tree_pine", "tree_round"}) {
    auto m = MakeNamedMesh(good, error);
    ASSERT_TRUE(m) << good;
    EXPECT_GT(m->triangle_count(), 0u);
    // Only winding is checked, because the planes and trees are not closed convex shapes around
    // the origin.
    ExpectConsistentWinding(*m, good);
  }
}

TEST(Primitives, AppendWithAMirrorKeepsFacesOutward) {
  Mesh m;
  // Negating x alone reverses the turn of every triangle. Append has to swap the corner order to
  // match, or the winding would disagree with the mirrored normals.
  m.Append(MakeBox(), glm::mat4(glm::mat3(-1, 0, 0, 0, 1, 0, 0, 0, 1)));
  ExpectConsistentWinding(m, "mirrored box");
  ExpectOutward(m, "mirrored box");
}

}  // namespace
}  // namespace engine::render
