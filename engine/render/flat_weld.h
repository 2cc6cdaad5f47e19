// Flat-shaded meshes share vertices on the GPU. The mesh program takes a triangle's normal and
// colour from its last corner alone (flat varyings), so its other two corners may be any
// vertex at the same position (and uv, for a textured draw). WeldFlat picks, for each
// triangle, a last corner that already carries its normal and colour or carries none yet,
// rotating the triangle to keep its winding, and adds a vertex only where none fits. Normals
// and colours compare as the GPU holds them (packed_vertex.h); positions and uvs by their
// exact bits. Main thread or any; no state.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"

namespace engine::render {

struct FlatWeld {
  // Per GPU vertex, the mesh vertex it copies: its position and uv always, its normal and
  // colour where it is some triangle's last corner.
  std::vector<uint32_t> source;
  // Three per triangle, in the mesh's order, numbering GPU vertices.
  std::vector<uint32_t> indices;
  // Triangles whose corners differ in normal or colour: kept as they are, on vertices of their
  // own, and drawn with their last corner's.
  size_t mixed_triangles = 0;
};

// The GPU's vertices and triangles for `mesh`; corners are matched on uvs too when `match_uv`.
// A mesh with an index out of range comes back unwelded (every vertex its own, the indices
// as they are).
FlatWeld WeldFlat(const Mesh& mesh, bool match_uv);

}  // namespace engine::render
