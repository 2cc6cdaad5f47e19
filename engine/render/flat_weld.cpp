#include "engine/render/flat_weld.h"

#include <cstring>

#include "engine/render/packed_vertex.h"

namespace engine::render {
namespace {

constexpr uint32_t kNone = ~0u;
// No packed normal uses the top bits, so no face is this.
constexpr uint64_t kNoFace = ~0ull;

uint64_t FaceOf(const Vertex& v) {
  return uint64_t(PackNormal(v.normal)) << 32 | PackColor(v.color);
}
// Whether two runs of floats hold the same bits (-0 and 0 differ, as a NaN does from itself).
template <size_t N>
bool SameBits(const float* a, const float* b) {
  uint32_t x[N], y[N];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  bool same = true;
  for (size_t i = 0; i < N; ++i) same &= x[i] == y[i];
  return same;
}
bool SameFaceBits(const Vertex& a, const Vertex& b) {
  return SameBits<3>(&a.normal.x, &b.normal.x) && SameBits<4>(&a.color.r, &b.color.r);
}

// A corner's place: the bits of its position, and of its uv when uvs count.
struct Place {
  uint32_t bits[5] = {0, 0, 0, 0, 0};
  Place(const Vertex& v, bool with_uv) {
    std::memcpy(bits, &v.position, 3 * sizeof(float));
    if (with_uv) std::memcpy(bits + 3, &v.uv, 2 * sizeof(float));
  }
  bool operator==(const Place& o) const {
    bool same = true;
    for (int i = 0; i < 5; ++i) same &= bits[i] == o.bits[i];
    return same;
  }
  uint32_t Hash() const {
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (uint32_t b : bits) h = (h ^ b) * 0xff51afd7ed558ccdull;
    return static_cast<uint32_t>(h ^ h >> 32);
  }
};

class Welder {
 public:
  Welder(const Mesh& mesh, bool with_uv, FlatWeld& out)
      : vertices_(mesh.vertices), with_uv_(with_uv), out_(out) {
    size_t capacity = 16;
    while (capacity < mesh.vertices.size() * 2) capacity *= 2;
    heads_.assign(capacity, kNone);
    out_.source.reserve(mesh.vertices.size());
    face_.reserve(mesh.vertices.size());
    next_.reserve(mesh.vertices.size());
    out_.indices.reserve(mesh.indices.size());
  }

  void Triangle(const uint32_t corner[3]) {
    const Vertex& last_corner = vertices_[corner[2]];
    // Packing is the slow part: a corner of the same bits as one packed before packs alike
    // (the other corners of a flat triangle, a quad's second triangle).
    if (!last_packed_ || !SameFaceBits(*last_packed_, last_corner)) {
      last_face_ = FaceOf(last_corner);
      last_packed_ = &last_corner;
    }
    const uint64_t face = last_face_;
    auto differs = [&](const Vertex& v) {
      return !SameFaceBits(v, last_corner) && FaceOf(v) != face;
    };
    if (differs(vertices_[corner[0]]) || differs(vertices_[corner[1]])) {
      ++out_.mixed_triangles;
      for (int k = 0; k < 3; ++k)
        out_.indices.push_back(Add(corner[k], FaceOf(vertices_[corner[k]])));
      return;
    }
    uint32_t* head[3];
    for (int k = 0; k < 3; ++k) head[k] = &Head(corner[k]);
    // The last corner is kept where it can be; a rotation keeps the winding.
    static constexpr int kOrder[3] = {2, 0, 1};
    int last = -1;
    uint32_t provoking = kNone;
    for (int r : kOrder)
      for (uint32_t g = *head[r]; g != kNone && last < 0; g = next_[g])
        if (face_[g] == face) provoking = g, last = r;
    for (int r : kOrder)
      for (uint32_t g = *head[r]; g != kNone && last < 0; g = next_[g])
        if (face_[g] == kNoFace) {
          provoking = g, last = r;
          face_[g] = face;
          out_.source[g] = corner[r];  // the same place, with this face's normal and colour
        }
    if (last < 0) {
      last = 2;
      provoking = Add(corner[2], face);
      Link(provoking, *head[2]);
    }
    for (int k = 1; k < 3; ++k) {
      const int r = (last + k) % 3;
      if (*head[r] == kNone) Link(Add(corner[r], kNoFace), *head[r]);
      out_.indices.push_back(*head[r]);
    }
    out_.indices.push_back(provoking);
  }

 private:
  uint32_t Add(uint32_t source, uint64_t face) {
    out_.source.push_back(source);
    face_.push_back(face);
    next_.push_back(kNone);
    return static_cast<uint32_t>(out_.source.size() - 1);
  }
  void Link(uint32_t g, uint32_t& head) {
    next_[g] = head;
    head = g;
  }
  // The first GPU vertex at the mesh vertex's place (a slot holding kNone when there is none).
  uint32_t& Head(uint32_t vertex) {
    const Place place(vertices_[vertex], with_uv_);
    const size_t mask = heads_.size() - 1;
    for (size_t i = place.Hash() & mask;; i = (i + 1) & mask) {
      uint32_t& h = heads_[i];
      if (h == kNone || Place(vertices_[out_.source[h]], with_uv_) == place) return h;
    }
  }

  const std::vector<Vertex>& vertices_;
  const bool with_uv_;
  FlatWeld& out_;
  std::vector<uint32_t> heads_;  // open addressing by place: at most one slot per vertex used
  std::vector<uint64_t> face_;   // per GPU vertex: the face it carries, or kNoFace
  std::vector<uint32_t> next_;   // per GPU vertex: the next one at its place
  const Vertex* last_packed_ = nullptr;  // the mesh vertex last_face_ was packed from
  uint64_t last_face_ = kNoFace;
};

}  // namespace

FlatWeld WeldFlat(const Mesh& mesh, bool match_uv) {
  FlatWeld out;
  const size_t n = mesh.vertices.size();
  bool sound = mesh.indices.size() % 3 == 0;
  for (size_t i = 0; sound && i < mesh.indices.size(); ++i) sound = mesh.indices[i] < n;
  if (!sound) {
    out.source.resize(n);
    for (size_t i = 0; i < n; ++i) out.source[i] = static_cast<uint32_t>(i);
    out.indices = mesh.indices;
    return out;
  }
  Welder welder(mesh, match_uv, out);
  for (size_t i = 0; i < mesh.indices.size(); i += 3) welder.Triangle(&mesh.indices[i]);
  return out;
}

}  // namespace engine::render
