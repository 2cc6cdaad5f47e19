// Scenery models: the low-poly props scattered round a circuit, built from primitives with
// vertex colours, sized in metres, standing on y = 0 and facing +Z (the road, for props
// placed in rows). Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/render/mesh.h"

namespace tracks {

struct SceneryModel {
  engine::render::Mesh mesh;
  // The same model with fewer sides round and without the faces under its foot, drawn in
  // place of `mesh` far from the camera; the same size, colours and footprint.
  engine::render::Mesh far_mesh;
  float radius = 1;  // footprint radius at scale 1
};

// Number of distinct variants kept per kind (items pick one by their seed).
inline constexpr int kSceneryVariants = 4;

// The model of `kind` ("pine", "grandstand", ... as listed in track_data.h), variant
// 0..kSceneryVariants-1. An unknown kind gives a small grey box.
SceneryModel MakeSceneryModel(std::string_view kind, int variant);

}  // namespace tracks
