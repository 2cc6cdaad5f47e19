#include "tracks/scenery_models.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/primitives.h"

namespace tracks {
namespace {

using engine::render::Mesh;

engine::Color Shade(const engine::Color& c, float f) {
  return engine::Color(engine::Vec3(c) * f, c.a);
}

engine::Mat4 At(const engine::Vec3& p, const engine::Vec3& s = engine::Vec3(1)) {
  return glm::scale(glm::translate(engine::Mat4(1), p), s);
}
engine::Mat4 AtYaw(const engine::Vec3& p, float degrees, const engine::Vec3& s = engine::Vec3(1)) {
  engine::Mat4 m = glm::translate(engine::Mat4(1), p);
  m = glm::rotate(m, glm::radians(degrees), engine::Vec3(0, 1, 0));
  return glm::scale(m, s);
}
void Box(Mesh& m, const engine::Vec3& center, const engine::Vec3& size, const engine::Color& c) {
  m.Append(engine::render::MakeBox(size, c), At(center));
}

// `m` without the faces under its foot: those that look straight down from within a few
// centimetres of y = 0, where a model stands sunk into the ground, so no camera sees them.
Mesh WithoutFacesUnderfoot(const Mesh& m) {
  Mesh out;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const engine::render::Vertex* v[3] = {&m.vertices[m.indices[i]], &m.vertices[m.indices[i + 1]],
                                          &m.vertices[m.indices[i + 2]]};
    const engine::Vec3 n = v[0]->normal + v[1]->normal + v[2]->normal;
    const float top = std::max({v[0]->position.y, v[1]->position.y, v[2]->position.y});
    if (top <= 0.1f && n.y < -0.95f * glm::length(n)) continue;
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (const engine::render::Vertex* x : v) out.vertices.push_back(*x);
    out.AddTriangle(base, base + 1, base + 2);
  }
  return out;
}

// Pieces round (segments) of a model, near and far.
int Round(int near_segments, bool far) {
  return far ? std::max(4, near_segments * 2 / 3) : near_segments;
}

SceneryModel Pine(int v, bool far) {
  SceneryModel s;
  s.mesh.Append(engine::render::MakePineTree(3 + v % 2, far ? 5 : 7),
                At(engine::Vec3(0), engine::Vec3(3.6f + 0.4f * v)));
  s.radius = 2.2f;
  return s;
}

SceneryModel RoundTree(int v, bool far) {
  SceneryModel s;
  Mesh tree = engine::render::MakeRoundTree(far ? 5 : 7);
  if (v % 2) tree.Tint(engine::Color(0.85f, 1.0f, 0.8f, 1));
  s.mesh.Append(tree, AtYaw(engine::Vec3(0), 70.0f * v, engine::Vec3(3.6f + 0.3f * v)));
  s.radius = 2.0f;
  return s;
}

SceneryModel Bush(int v, bool far) {
  SceneryModel s;
  engine::Color green(0.3f + 0.04f * v, 0.5f, 0.22f, 1);
  s.mesh.Append(engine::render::MakeSphere(1, 3, Round(6, far), green),
                At(engine::Vec3(0, 0.5f, 0), engine::Vec3(1.4f, 0.9f, 1.2f)));
  s.mesh.Append(engine::render::MakeSphere(1, 3, Round(5, far), Shade(green, 1.1f)),
                At(engine::Vec3(0.8f, 0.4f, 0.3f), engine::Vec3(0.8f, 0.7f, 0.8f)));
  s.radius = 1.6f;
  return s;
}

SceneryModel Rock(int v, bool /*far*/) {
  SceneryModel s;
  s.mesh.Append(engine::render::MakeRock(101 + v * 7),
                At(engine::Vec3(0, 0.6f, 0), engine::Vec3(3.2f, 2.6f, 2.8f)));
  s.radius = 1.7f;
  return s;
}

SceneryModel RockTower(int v, bool /*far*/) {
  SceneryModel s;
  const engine::Color sand(0.72f, 0.45f, 0.3f, 1), dark(0.62f, 0.36f, 0.24f, 1);
  float h = 9 + 3 * v;
  s.mesh.Append(engine::render::MakeRock(300 + v, sand),
                At(engine::Vec3(0, h * 0.3f, 0), engine::Vec3(9, h * 0.9f, 8)));
  s.mesh.Append(engine::render::MakeRock(310 + v, dark),
                At(engine::Vec3(0.5f, h * 0.75f, 0.3f), engine::Vec3(6.5f, h * 0.6f, 6)));
  s.mesh.Append(engine::render::MakeRock(320 + v, sand),
                At(engine::Vec3(-0.3f, h * 1.05f, 0), engine::Vec3(4.5f, h * 0.35f, 4.2f)));
  s.radius = 5;
  return s;
}

SceneryModel Cactus(int v, bool far) {
  SceneryModel s;
  const engine::Color green(0.3f, 0.5f, 0.28f, 1);
  float h = 3.5f + 0.6f * v;
  s.mesh.Append(engine::render::MakeCylinder(0.32f, h, Round(7, far), green),
                At(engine::Vec3(0, h / 2, 0)));
  s.mesh.Append(engine::render::MakeCylinder(0.24f, 1.6f, Round(6, far), green),
                At(engine::Vec3(0.8f, h * 0.55f + 0.6f, 0)));
  s.mesh.Append(engine::render::MakeCylinder(0.2f, 0.9f, Round(6, far), green),
                glm::rotate(At(engine::Vec3(0.45f, h * 0.5f, 0)), glm::radians(90.0f),
                            engine::Vec3(0, 0, 1)));
  if (v % 2 == 0) {
    s.mesh.Append(engine::render::MakeCylinder(0.22f, 1.3f, Round(6, far), green),
                  At(engine::Vec3(-0.75f, h * 0.4f + 0.5f, 0)));
    s.mesh.Append(engine::render::MakeCylinder(0.18f, 0.8f, Round(6, far), green),
                  glm::rotate(At(engine::Vec3(-0.42f, h * 0.38f, 0)), glm::radians(90.0f),
                              engine::Vec3(0, 0, 1)));
  }
  s.radius = 1.2f;
  return s;
}

SceneryModel Grandstand(int v, bool /*far*/) {
  SceneryModel s;
  const engine::Color concrete(0.7f, 0.7f, 0.68f, 1), roof(0.85f, 0.85f, 0.88f, 1);
  const engine::Color seats[3] = {
      {0.2f, 0.35f, 0.75f, 1}, {0.85f, 0.85f, 0.85f, 1}, {0.75f, 0.2f, 0.18f, 1}};
  const float width = 26, depth = 11;
  const int tiers = 6;
  for (int i = 0; i < tiers; ++i) {
    float d = depth / tiers, hgt = 0.8f * (i + 1);
    float z = depth / 2 - (i + 0.5f) * d;
    Box(s.mesh, engine::Vec3(0, hgt / 2, z), engine::Vec3(width, hgt, d), concrete);
    Box(s.mesh, engine::Vec3(0, hgt + 0.2f, z + d * 0.2f),
        engine::Vec3(width - 0.6f, 0.4f, d * 0.4f), seats[(i + v) % 3]);
  }
  Box(s.mesh, engine::Vec3(0, 4.5f, -depth / 2 - 0.2f), engine::Vec3(width, 9, 0.4f),
      Shade(concrete, 0.9f));
  for (float x : {-width / 2 + 0.5f, 0.0f, width / 2 - 0.5f})
    Box(s.mesh, engine::Vec3(x, 4.8f, -depth / 2 + 0.5f), engine::Vec3(0.5f, 9.6f, 0.5f),
        Shade(concrete, 0.8f));
  s.mesh.Append(
      engine::render::MakeBox(engine::Vec3(width + 1, 0.4f, depth + 1.5f), roof),
      glm::rotate(At(engine::Vec3(0, 9.6f, 0.2f)), glm::radians(-6.0f), engine::Vec3(1, 0, 0)));
  s.radius = 14;
  return s;
}

SceneryModel TyreStack(int v, bool far) {
  SceneryModel s;
  const engine::Color black(0.1f, 0.1f, 0.11f, 1), white(0.92f, 0.92f, 0.9f, 1),
      red(0.8f, 0.15f, 0.12f, 1);
  int stacks = 2 + v % 2;
  for (int k = 0; k < stacks; ++k) {
    float x = (k - (stacks - 1) * 0.5f) * 0.95f;
    int height = 3 + (k + v) % 2;
    for (int i = 0; i < height; ++i)
      s.mesh.Append(
          engine::render::MakeCylinder(0.45f, 0.34f, Round(10, far),
                                       i == height - 1 ? ((k + v) % 2 ? red : white) : black),
          At(engine::Vec3(x, 0.17f + 0.35f * i, 0)));
  }
  s.radius = 1.6f;
  return s;
}

SceneryModel Container(int v, bool /*far*/) {
  SceneryModel s;
  const engine::Vec3 size(12.2f, 2.6f, 2.45f);
  int levels = 1 + v % 3;
  for (int i = 0; i < levels; ++i) {
    engine::Color shade(1.0f - 0.08f * i, 1.0f - 0.08f * i, 1.0f - 0.08f * i, 1);
    Box(s.mesh, engine::Vec3(0, size.y * (i + 0.5f), 0), size, shade);
    // Door end and ribs, slightly darker, so a container reads as one at a distance.
    Box(s.mesh, engine::Vec3(size.x / 2 + 0.02f, size.y * (i + 0.5f), 0),
        engine::Vec3(0.06f, size.y - 0.2f, size.z - 0.2f), Shade(shade, 0.8f));
    Box(s.mesh, engine::Vec3(0, size.y * (i + 1) - 0.08f, 0),
        engine::Vec3(size.x + 0.04f, 0.16f, size.z + 0.04f), Shade(shade, 0.85f));
  }
  s.radius = 6.4f;
  return s;
}

SceneryModel Crane(int v, bool /*far*/) {
  SceneryModel s;
  const engine::Color yellow(0.92f, 0.72f, 0.12f, 1), red(0.78f, 0.2f, 0.15f, 1),
      grey(0.4f, 0.4f, 0.42f, 1);
  const engine::Color main = v % 2 ? red : yellow;
  const float h = 26 + 3 * v, span = 14, deep = 10;
  for (float x : {-span / 2, span / 2})
    for (float z : {-deep / 2, deep / 2})
      Box(s.mesh, engine::Vec3(x, h / 2, z), engine::Vec3(0.9f, h, 0.9f), main);
  for (float z : {-deep / 2, deep / 2})
    Box(s.mesh, engine::Vec3(0, h, z), engine::Vec3(span + 1, 1.2f, 1), main);
  for (float x : {-span / 2, span / 2})
    Box(s.mesh, engine::Vec3(x, h * 0.4f, 0), engine::Vec3(0.6f, 0.6f, deep), main);
  // The boom points away from the road (-Z) so it never hangs over the circuit.
  Box(s.mesh, engine::Vec3(0, h + 1.2f, -deep / 2 - 12), engine::Vec3(2.2f, 1.4f, deep + 30), main);
  Box(s.mesh, engine::Vec3(0, h + 3.2f, 0), engine::Vec3(5, 3, 5), grey);
  s.radius = 9;
  return s;
}

SceneryModel Building(int v, bool /*far*/) {
  SceneryModel s;
  const engine::Color walls[4] = {{0.78f, 0.74f, 0.66f, 1},
                                  {0.62f, 0.68f, 0.72f, 1},
                                  {0.72f, 0.6f, 0.5f, 1},
                                  {0.82f, 0.82f, 0.8f, 1}};
  const engine::Vec3 size(20 + 4 * (v % 2), 7 + 2 * v, 14);
  const engine::Color wall = walls[v % 4];
  Box(s.mesh, engine::Vec3(0, size.y / 2, 0), size, wall);
  // Pitched roof: a box turned into a ridge.
  s.mesh.Append(engine::render::MakeBox(engine::Vec3(size.x + 0.6f, 0.4f, size.z * 0.56f),
                                        engine::Color(0.45f, 0.3f, 0.26f, 1)),
                glm::rotate(At(engine::Vec3(0, size.y + 1.3f, size.z * 0.24f)), glm::radians(22.0f),
                            engine::Vec3(1, 0, 0)));
  s.mesh.Append(engine::render::MakeBox(engine::Vec3(size.x + 0.6f, 0.4f, size.z * 0.56f),
                                        engine::Color(0.42f, 0.28f, 0.24f, 1)),
                glm::rotate(At(engine::Vec3(0, size.y + 1.3f, -size.z * 0.24f)),
                            glm::radians(-22.0f), engine::Vec3(1, 0, 0)));
  Box(s.mesh, engine::Vec3(0, size.y * 0.5f, size.z * 0.25f),
      engine::Vec3(size.x - 1, size.y - 1.5f, size.z * 0.52f), wall);
  Box(s.mesh, engine::Vec3(-size.x * 0.2f, 2.2f, size.z / 2 + 0.05f), engine::Vec3(5, 4.4f, 0.1f),
      Shade(wall, 0.6f));
  for (int i = 0; i < 3; ++i)
    Box(s.mesh, engine::Vec3(size.x * (0.1f + 0.13f * i), size.y * 0.62f, size.z / 2 + 0.05f),
        engine::Vec3(2, 1.4f, 0.1f), engine::Color(0.3f, 0.38f, 0.45f, 1));
  s.radius = 12;
  return s;
}

}  // namespace

SceneryModel MakeSceneryModel(std::string_view kind, int variant) {
  int v = ((variant % kSceneryVariants) + kSceneryVariants) % kSceneryVariants;
  auto make = [&](SceneryModel (*model)(int, bool)) {
    SceneryModel near = model(v, false);
    near.far_mesh = WithoutFacesUnderfoot(model(v, true).mesh);
    return near;
  };
  if (kind == "pine") return make(Pine);
  if (kind == "round_tree") return make(RoundTree);
  if (kind == "bush") return make(Bush);
  if (kind == "rock") return make(Rock);
  if (kind == "rock_tower") return make(RockTower);
  if (kind == "cactus") return make(Cactus);
  if (kind == "grandstand") return make(Grandstand);
  if (kind == "tyre_stack") return make(TyreStack);
  if (kind == "container") return make(Container);
  if (kind == "crane") return make(Crane);
  if (kind == "building") return make(Building);
  SceneryModel s;
  s.mesh.Append(engine::render::MakeBox(engine::Vec3(1), engine::Color(0.6f, 0.6f, 0.6f, 1)),
                At(engine::Vec3(0, 0.5f, 0)));
  s.far_mesh = WithoutFacesUnderfoot(s.mesh);
  return s;
}

}  // namespace tracks
