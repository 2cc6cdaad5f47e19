/*
 * Turns a camera pose and lens settings into matrices, and a world point into pixels.
 * WorldToScreen expects the product projection times view. The light's shadow camera goes through
 * the same two matrix functions, so it gets the same Z mirror and plane clamps.
 */
#include "engine/render/camera_math.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine::render {

Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
  Mat4 camera_to_world = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
  Mat4 mirror_z = glm::scale(Mat4(1), Vec3(1, 1, -1));
  // The mirror applies after the inverse: a point 5 m ahead becomes z = -5.
  return mirror_z * glm::inverse(camera_to_world);
}

Mat4 ProjectionMatrix(const Projection& p) {
  float aspect = p.aspect > 0 ? p.aspect : 1;
  float near_plane = std::max(p.near_plane, 1e-4f);
  // Equal planes would make the matrix divide by zero.
  float far_plane = std::max(p.far_plane, near_plane + 1e-3f);
  if (p.orthographic) {
    float h = p.ortho_size, w = h * aspect;
    return glm::ortho(-w, w, -h, h, near_plane, far_plane);
  }
  float fov = math::Clamp(p.fov_degrees, 1, 179) * math::kDegToRad;
  return glm::perspective(fov, aspect, near_plane, far_plane);
}

Vec3 WorldToScreen(const Mat4& view_projection, const Vec3& world, float width, float height) {
  Vec4 clip = view_projection * Vec4(world, 1);
  if (std::abs(clip.w) < 1e-12f) return Vec3(0, 0, -1);
  Vec3 ndc = Vec3(clip) / clip.w;
  // The returned z becomes -0.5, outside 0..1.
  if (clip.w < 0) ndc.z = -2;  // behind the camera
  return Vec3((ndc.x * 0.5f + 0.5f) * width, (0.5f - ndc.y * 0.5f) * height, ndc.z * 0.5f + 0.5f);
}

Mat4 LightViewProjection(const Vec3& light_forward, const Vec3& focus, float extent, float depth) {
  Vec3 f = glm::length(light_forward) > 1e-6f ? glm::normalize(light_forward) : Vec3(0, -1, 0);
  // A nearly vertical light is almost parallel to +Y, which then cannot fix the roll.
  Vec3 up = std::abs(f.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Quat rot = math::LookRotation(f, up);
  // With depth 80 the eye sits 40 m back, putting focus mid-range.
  Vec3 eye = focus - f * (depth * 0.5f);
  Projection p;
  p.orthographic = true;
  p.ortho_size = extent * 0.5f;
  p.aspect = 1;
  p.near_plane = 0.01f;
  p.far_plane = depth;
  return ProjectionMatrix(p) * ViewMatrix(eye, rot);
}

}  // namespace engine::render
