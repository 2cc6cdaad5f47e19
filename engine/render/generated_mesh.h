// Components that build their object's mesh from settings at load time, so tracks and
// ground are data: RibbonMesh (roads, kerbs, barriers along a path) and TerrainMesh (rolling
// hills). Each hands its mesh to the MeshRenderer on the same object in Awake (one error
// line when there is none) and again on Rebuild(); where nothing is drawn (Screen::drawn is
// false) the mesh is not built, the terrain's heights still are. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/primitives.h"

namespace engine::render {

class RibbonMesh : public Component {
  ENGINE_COMPONENT(RibbonMesh)
 public:
  std::vector<Vec3> points;  // control points in the object's space
  bool closed = false;
  int subdivisions = 0;  // Catmull-Rom samples added between control points
  float width = 8;
  std::vector<Vec2> profile{{-0.5f, 0}, {0.5f, 0}};  // see RibbonProfile
  std::vector<Color> colors{Color(1)};
  float stripe_length = 0;
  float uv_length = 0;
  float offset = 0;

  // The path after smoothing, as the mesh follows it.
  std::vector<Vec3> SmoothedPath() const;
  void Rebuild();
  void Awake() override { Rebuild(); }
};

class TerrainMesh : public Component {
  ENGINE_COMPONENT(TerrainMesh)
 public:
  int columns = 64;
  int rows = 64;
  float cell = 4;
  float amplitude = 12;
  float feature_size = 60;
  int seed = 1;
  float flat_radius = 0;
  float blend = 40;
  Color low{0.36f, 0.55f, 0.25f, 1};
  Color high{0.55f, 0.68f, 0.33f, 1};
  Color slope{0.52f, 0.47f, 0.38f, 1};

  const HeightField& field() const { return field_; }
  // Ground height at a point of the object's space (x, z).
  float HeightAt(float x, float z) const { return field_.Sample(x, z); }
  void Rebuild();
  void Awake() override { Rebuild(); }

 private:
  HeightField field_;
};

// Catmull-Rom path through `points` with `subdivisions` extra samples per span.
std::vector<Vec3> SmoothPath(const std::vector<Vec3>& points, bool closed, int subdivisions);

}  // namespace engine::render
