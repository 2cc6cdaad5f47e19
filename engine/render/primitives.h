// Mesh generators: the low-poly shapes every scene is built from, made in code.
//
// All shapes are flat-shaded (each face has its own vertices), white unless a colour is
// given, and centred on the origin unless noted. Faces are wound as mesh.h describes.
// Unit shapes ("mesh:box" and friends) are registered as assets by RegisterMeshAssets():
//   box, cylinder, sphere, cone, plane, quad, rock, tree_pine, tree_round
// with an optional "@N" segment count ("mesh:cylinder@8"). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/mesh.h"

namespace engine::render {

// Box of the given full size.
Mesh MakeBox(const Vec3& size = Vec3(1), const Color& color = Color(1));
// Upright cylinder (axis +Y) from -height/2 to +height/2, `segments` >= 3 sides, with caps.
Mesh MakeCylinder(float radius = 0.5f, float height = 1, int segments = 16,
                  const Color& color = Color(1));
// Cone with its base at -height/2 and the apex at +height/2.
Mesh MakeCone(float radius = 0.5f, float height = 1, int segments = 16,
              const Color& color = Color(1));
// Sphere of `rings` >= 2 latitude bands and `segments` >= 3 longitude slices.
Mesh MakeSphere(float radius = 0.5f, int rings = 8, int segments = 12,
                const Color& color = Color(1));
// Flat plane in XZ facing +Y, `subdivisions` >= 1 cells per side; uv 0..1 over the plane.
Mesh MakePlane(float size_x = 10, float size_z = 10, int subdivisions = 1,
               const Color& color = Color(1));

// A cross-section swept along a path, for roads, kerbs and barriers.
struct RibbonProfile {
  // Points across the ribbon, x in units of the width (-0.5 = left edge, 0.5 = right edge),
  // y in metres above the path. They run from left to right over the top, so each segment
  // faces away from the ribbon's body. Two points make a flat strip.
  std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
  static RibbonProfile Flat() { return {}; }
  // A low block (kerb) or a wall (barrier) of the given height.
  static RibbonProfile Block(float height);
};
struct RibbonOptions {
  float width = 8;
  bool closed = false;  // joins the last point back to the first
  RibbonProfile profile;
  // Colours alternate every `stripe_length` metres along the path (kerb stripes); one colour
  // for a plain ribbon.
  std::vector<Color> colors{Color(1)};
  float stripe_length = 0;
  // Metres of path per texture repeat (v coordinate); u runs 0..1 across the profile.
  float uv_length = 0;  // 0: the width
  // Sideways shift of the ribbon's centre from the path, metres (+ right), for kerbs along
  // a road's edge.
  float offset = 0;
};
// Sweeps the profile along `path` (at least 2 points; +Y is up). Returns an empty mesh for
// a shorter path.
Mesh MakeRibbon(const std::vector<Vec3>& path, const RibbonOptions& options);

// A regular grid of heights, row-major: heights[z * columns + x], `columns` x `rows` points.
struct HeightField {
  int columns = 0;
  int rows = 0;
  float cell = 1;  // metres between points
  std::vector<float> heights;
  float At(int x, int z) const { return heights[static_cast<size_t>(z) * columns + x]; }
  // Height at a world x/z relative to the field's centre, bilinear; edge values outside.
  float Sample(float x, float z) const;
};
struct TerrainStyle {
  Color low{0.36f, 0.55f, 0.25f, 1};    // valleys
  Color high{0.55f, 0.68f, 0.33f, 1};   // hill tops
  Color slope{0.52f, 0.47f, 0.38f, 1};  // steep faces
  float color_noise = 0.06f;            // per-face brightness jitter
};
// Rolling hills: noise of `amplitude` metres whose height fades in from `flat_radius`
// metres round the centre over `blend` metres, so a circuit can sit on flat ground.
HeightField MakeHills(int columns, int rows, float cell, float amplitude, float feature_size,
                      uint32_t seed, float flat_radius, float blend);
// Flat-shaded terrain centred on the origin, coloured by height and slope.
Mesh MakeTerrain(const HeightField& field, const TerrainStyle& style = {});

// Scenery made of primitives, with vertex colours.
Mesh MakeRock(uint32_t seed, const Color& color = Color(0.55f, 0.53f, 0.5f, 1));
// Trees of `segments` sides round (at least 4; fewer make the simpler versions seen far off).
Mesh MakePineTree(int tiers = 3, int segments = 7);
Mesh MakeRoundTree(int segments = 7);

// A unit shape by asset name ("box", "cylinder@8"); nullptr plus `error` when unknown.
std::shared_ptr<Mesh> MakeNamedMesh(std::string_view name, std::string& error);
// Registers the "mesh" asset kind with MakeNamedMesh as its loader (idempotent).
void RegisterMeshAssets();

}  // namespace engine::render
