/*
 * Registers the render components' fields and operations, and holds their longer setters and the
 * camera's pixel maths. Operations that take numbers as text parse them with ParseFloats into a
 * local array and assign the field only on success, so bad text logs an error and leaves the old
 * value. Camera turns its viewport fractions into a pixel rectangle, takes the aspect from that
 * rectangle and leaves the matrices to camera_math.
 */
#include "engine/render/components.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine::render {

// Stops at the first bad number, so `out` may already hold earlier values when this returns false.
// Empty text counts as 0 numbers and passes only if min_count allows that.
bool ParseFloats(const std::string& text, float* out, int n, int min_count) {
  const char* p = text.c_str();
  int count = 0;
  while (*p) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    if (!*p) break;
    // A number too many is an error rather than ignored; trailing separators have already ended
    // the loop.
    if (count == n) return false;
    char* end = nullptr;
    float v = std::strtof(p, &end);
    // end == p means no number was found. strtof also accepts "nan" and "inf" and turns an
    // overflow such as 1e99 into infinity, hence the finite check.
    if (end == p || !std::isfinite(v)) return false;
    out[count++] = v;
    // Parsing resumes right after the number, so a separator is optional before a sign: "1-2"
    // gives 1 and -2.
    p = end;
  }
  return count >= min_count;
}

// ---- MeshRenderer ----------------------------------------------------------------------

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
  // The registered names are separate from the C++ ones, so renaming a member need not change its
  // string. drew_lod_mesh and shadow_state are left out because they are the renderer's own state
  // between frames.
  t.Field("mesh", &MeshRenderer::mesh);
  t.Field("color", &MeshRenderer::color);
  t.Field("vertexColors", &MeshRenderer::vertex_colors);
  t.Field("texture", &MeshRenderer::texture);
  t.Field("textureScale", &MeshRenderer::texture_scale);
  t.Field("textureOffset", &MeshRenderer::texture_offset);
  t.Field("castShadows", &MeshRenderer::cast_shadows);
  t.Field("receiveShadows", &MeshRenderer::receive_shadows);
  t.Field("unlit", &MeshRenderer::unlit);
  t.Field("lodMesh", &MeshRenderer::lod_mesh);
  t.Field("lodDistance", &MeshRenderer::lod_distance);
  t.Operation("SetTextureOffset", &MeshRenderer::SetTextureOffset);
  t.Operation("SetColor", &MeshRenderer::SetColor);
}

void MeshRenderer::set_mesh(std::shared_ptr<Mesh> m, std::string name) {
  // Both halves of the reference change together, so a generated mesh does not keep the previous
  // asset's name.
  mesh.asset = std::move(m);
  mesh.name = std::move(name);
}

void MeshRenderer::set_lod_mesh(std::shared_ptr<Mesh> m, float distance, std::string name) {
  lod_mesh.asset = std::move(m);
  lod_mesh.name = std::move(name);
  lod_distance = distance;
}

void MeshRenderer::SetTextureOffset(const std::string& uv) {
  float v[2];
  if (!ParseFloats(uv, v, 2, 2))
    return log::Error("MeshRenderer.SetTextureOffset: expected \"u v\", got \"" + uv + "\"");
  texture_offset = Vec2(v[0], v[1]);
}

void MeshRenderer::SetColor(const std::string& rgba) {
  // Alpha is optional: "1 0.5 0" fills three slots and leaves the fourth at 1.
  float v[4] = {1, 1, 1, 1};
  if (!ParseFloats(rgba, v, 4, 3))
    return log::Error("MeshRenderer.SetColor: expected \"r g b [a]\", got \"" + rgba + "\"");
  color = Color(v[0], v[1], v[2], v[3]);
}

// ---- Camera ----------------------------------------------------------------------------

void Camera::Reflect(TypeBuilder<Camera>& t) {
  t.Field("orthographic", &Camera::orthographic);
  t.Field("fieldOfView", &Camera::field_of_view);
  t.Field("orthographicSize", &Camera::orthographic_size);
  t.Field("nearClip", &Camera::near_clip);
  t.Field("farClip", &Camera::far_clip);
  t.Field("depth", &Camera::depth);
  // The header's EnumTraits lists one name per ClearFlags value in the same order, so a new flag
  // belongs in both lists.
  t.Field("clearFlags", &Camera::clear_flags);
  t.Field("backgroundColor", &Camera::background);
  t.Field("viewport", &Camera::viewport);
  t.Field("cullingMask", &Camera::culling_mask);
  t.Operation("SetEnabled", &Camera::SetEnabled);
}

// Width and height are cut to what is left beyond the origin: x 0.75 with width 0.5 on an
// 800-pixel screen gives 600 and 200, not 400.
void Camera::PixelRect(int screen_width, int screen_height, int out[4]) const {
  Vec4 v = glm::clamp(viewport, Vec4(0), Vec4(1));
  out[0] = static_cast<int>(std::lround(v.x * screen_width));
  out[1] = static_cast<int>(std::lround(v.y * screen_height));
  // At least one pixel, so the aspect computed from this rectangle never has a zero height.
  out[2] = std::max(1, static_cast<int>(std::lround(std::min(v.z, 1 - v.x) * screen_width)));
  out[3] = std::max(1, static_cast<int>(std::lround(std::min(v.w, 1 - v.y) * screen_height)));
}

Projection Camera::projection(int width, int height) const {
  Projection p;
  p.orthographic = orthographic;
  p.fov_degrees = field_of_view;
  p.ortho_size = orthographic_size;
  p.near_plane = near_clip;
  p.far_plane = far_clip;
  // The cast avoids integer division, which would make 1280 x 720 an aspect of 1.
  p.aspect = height > 0 ? static_cast<float>(width) / height : 1;
  return p;
}

Mat4 Camera::view_matrix() const {
  return ViewMatrix(transform()->position(), transform()->rotation());
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  // Projects within the viewport's own pixels first, then shifts the result to its place on the
  // screen.
  const Screen& s = engine().screen();
  int rect[4];
  PixelRect(s.width, s.height, rect);
  Mat4 vp = ProjectionMatrix(projection(rect[2], rect[3])) * view_matrix();
  Vec3 p = WorldToScreen(vp, world, static_cast<float>(rect[2]), static_cast<float>(rect[3]));
  // Viewport origin is bottom-left; screen pixels run from the top.
  p.x += rect[0];
  // On a 600-pixel-high screen, a viewport filling the bottom half has rect y 0 and height 300, so
  // its top edge is 300 pixels down.
  p.y += s.height - (rect[1] + rect[3]);
  return p;
}

Camera* MainCamera(const Engine& engine) {
  // The comparison is strict, so among cameras of equal depth the first one in the list wins.
  Camera* best = nullptr;
  for (Camera* c : Camera::All(engine))
    if (c->is_active_and_enabled() && (!best || c->depth < best->depth)) best = c;
  return best;
}

// ---- Light and settings ------------------------------------------------------------------

void Light::Reflect(TypeBuilder<Light>& t) {
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("ambient", &Light::ambient);
  t.Field("shadows", &Light::shadows);
  t.Field("shadowStrength", &Light::shadow_strength);
  t.Field("shadowDistance", &Light::shadow_distance);
}

void RenderSettings::Reflect(TypeBuilder<RenderSettings>& t) {
  t.Field("fog", &RenderSettings::fog);
  t.Field("fogColor", &RenderSettings::fog_color);
  t.Field("fogStart", &RenderSettings::fog_start);
  t.Field("fogEnd", &RenderSettings::fog_end);
  t.Field("skyTop", &RenderSettings::sky_top);
  t.Field("skyHorizon", &RenderSettings::sky_horizon);
  t.Field("skyBottom", &RenderSettings::sky_bottom);
  // Only the fog has operations; the sky colours are registered as fields alone.
  t.Operation("SetFogEnabled", &RenderSettings::SetFogEnabled);
  t.Operation("SetFogEnd", &RenderSettings::SetFogEnd);
  t.Operation("SetFogStart", &RenderSettings::SetFogStart);
}

// ---- Image effects ---------------------------------------------------------------------

void BlurEffect::Reflect(TypeBuilder<BlurEffect>& t) {
  t.Field("radius", &BlurEffect::radius);
  t.Field("passes", &BlurEffect::passes);
  t.Operation("SetEnabled", &BlurEffect::SetEnabled);
}

void MotionBlurEffect::Reflect(TypeBuilder<MotionBlurEffect>& t) {
  t.Field("previewScale", &MotionBlurEffect::preview_scale);
  t.Field("strength", &MotionBlurEffect::strength);
  t.Field("samples", &MotionBlurEffect::samples);
  t.Operation("SetPreviewScale", &MotionBlurEffect::SetPreviewScale);
  t.Operation("SetEnabled", &MotionBlurEffect::SetEnabled);
}

void MotionBlurEffect::SetPreviewScale(const std::string& xyz) {
  float v[3];
  // Exactly three numbers are required: both "0 0" and "0 0 12 1" are rejected, while "0 0 12"
  // sets zoom blur alone.
  if (!ParseFloats(xyz, v, 3, 3))
    return log::Error("MotionBlurEffect.SetPreviewScale: expected \"x y z\", got \"" + xyz + "\"");
  preview_scale = Vec3(v[0], v[1], v[2]);
}

void Antialiasing::Reflect(TypeBuilder<Antialiasing>& t) {
  // AntialiasingMode also has its names in EnumTraits, in enumerator order.
  t.Field("mode", &Antialiasing::mode);
  t.Field("msaaSamples", &Antialiasing::msaa_samples);
  t.Operation("SetEnabled", &Antialiasing::SetEnabled);
}

}  // namespace engine::render
