// GlRenderer's sprite pass: skid trails (ribbons on the ground), then particle systems back
// to front, as camera-facing quads batched per texture and blend mode, drawn by the UI
// program: the scene's light level and the fog go into each vertex's colour here.
#include "engine/render/gl_renderer_impl.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/transform.h"

namespace engine::render {

void GlRenderer::Impl::DrawSprites(Engine& engine, Camera& cam, const Mat4& vp,
                                   const RenderSettings& rs, const SceneLight& light) {
  const Transform& ct = *cam.transform();
  const Vec3 cam_pos = ct.position(), right = ct.right(), up = ct.up();
  const int mask = cam.culling_mask;
  auto visible = [&](const Component& c) {
    return c.is_active_and_enabled() && (mask & (1 << (c.game_object()->layer() & 31)));
  };
  systems.clear();
  bool any_trail = false;
  for (ParticleSystem* ps : ParticleSystem::All(engine))
    if (visible(*ps) && ps->particle_count() > 0)
      systems.push_back({glm::distance(ps->transform()->position(), cam_pos), ps});
  for (TrailRenderer* t : TrailRenderer::All(engine))
    any_trail |= visible(*t) && t->point_count() > 1;
  if (systems.empty() && !any_trail) return;
  std::sort(systems.begin(), systems.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });

  gl.UseProgram(ui.id);
  glUniformMatrix4fv(ui.transform, 1, GL_FALSE, glm::value_ptr(vp));
  glUniform1i(ui.texture, 0);
  glUniform1i(ui.mode, kUiTexture);
  gl.Blend(true);
  gl.DepthTest(true);
  gl.DepthMask(false);
  gl.CullFace(false);
  gl.BindVertexArray(sprite_vao);
  glBindBuffer(GL_ARRAY_BUFFER, sprite_vbo);
  const Vec3 lit = glm::min(light.ambient + light.color * 0.6f, Vec3(1.2f));
  // A vertex's colour: tinted by the light, then toward the fog colour with the distance
  // from the camera, and fainter (fog varies little across one quad).
  Vec3 tint(1);
  const Vec3 fog_color = Rgb(rs.fog_color);
  const float fog_span = std::max(rs.fog_end - rs.fog_start, 0.001f);
  auto shade = [&](const Vec3& at, Color c) {
    Vec3 rgb = Vec3(c) * tint;
    if (rs.fog) {
      const float f =
          std::clamp((glm::distance(at, cam_pos) - rs.fog_start) / fog_span, 0.0f, 1.0f);
      rgb = glm::mix(rgb, fog_color, f);
      c.a *= 1 - f * 0.5f;
    }
    return Color(rgb, c.a);
  };

  auto flush = [&](GLuint texture, bool additive) {
    if (sprite_vertices.empty()) return;
    size_t bytes = sprite_vertices.size() * sizeof(SpriteVertex);
    if (bytes > sprite_capacity) {
      sprite_capacity = std::max(bytes, sprite_capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sprite_capacity), nullptr,
                   GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), sprite_vertices.data());
    gl.BlendFunc(additive ? BlendMode::kAdditive : BlendMode::kAlpha);
    gl.BindTexture(0, texture);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sprite_vertices.size()));
    CountDraw(static_cast<int64_t>(sprite_vertices.size() / 3));
    sprite_vertices.clear();
  };
  auto quad = [&](const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& e, const Color& ca,
                  const Color& cb) {
    // a-b on one end, e-c on the other; ca colours a/b, cb colours c/e.
    const Color sa = shade(a, ca), sb = shade(b, ca), sc = shade(c, cb), se = shade(e, cb);
    sprite_vertices.push_back({a, {0, 0}, sa});
    sprite_vertices.push_back({b, {1, 0}, sb});
    sprite_vertices.push_back({c, {1, 1}, sc});
    sprite_vertices.push_back({a, {0, 0}, sa});
    sprite_vertices.push_back({c, {1, 1}, sc});
    sprite_vertices.push_back({e, {0, 1}, se});
  };

  // Trails first: they lie on the ground, under any smoke.
  tint = lit;
  for (TrailRenderer* t : TrailRenderer::All(engine)) {
    if (!visible(*t) || t->point_count() < 2) continue;
    const auto& pts = t->points();
    const float half = t->width * 0.5f;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (pts[i + 1].break_before) continue;
      Color c0 = t->color, c1 = t->color;
      c0.a *= t->Fade(pts[i]);
      c1.a *= t->Fade(pts[i + 1]);
      quad(pts[i].position - pts[i].side * half, pts[i].position + pts[i].side * half,
           pts[i + 1].position + pts[i + 1].side * half,
           pts[i + 1].position - pts[i + 1].side * half, c0, c1);
    }
    flush(white_tex, false);
  }

  for (const auto& [dist, ps] : systems) {
    tint = ps->additive ? Vec3(1) : lit;
    for (const Particle& p : ps->particles()) {
      float s = ps->SizeOf(p) * 0.5f;
      Color c = ps->ColorOf(p);
      float cs = std::cos(p.spin) * s, sn = std::sin(p.spin) * s;
      Vec3 rx = right * cs + up * sn, ry = up * cs - right * sn;
      quad(p.position - rx - ry, p.position + rx - ry, p.position + rx + ry, p.position - rx + ry,
           c, c);
    }
    gl.ActiveUnit(0);  // where an upload binds it
    flush(TextureFor(ps->texture ? ps->texture.asset : soft_circle), ps->additive);
  }
  gl.DepthMask(true);
  gl.Blend(false);
}

}  // namespace engine::render
