/*
 * Builds angle, rotation and curve helpers on glm, converting degrees to radians on the way in and
 * back on the way out. Near-zero vectors get a fixed result instead of a division by zero, and
 * values are clamped before acos and asin because rounding can push them past 1. EulerDegrees and
 * ToEulerDegrees rely on the same product order, so they must change together.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine::math {

float Angle(const Vec3& from, const Vec3& to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.0f;
  float c = Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
  return std::acos(c) * kRadToDeg;
}

float MoveTowards(float current, float target, float max_delta) {
  // Returning the target itself avoids overshoot: from 9 toward 10 by 3 gives exactly 10, while
  // from 0 it gives 3.
  if (std::fabs(target - current) <= max_delta) return target;
  return current + (target > current ? max_delta : -max_delta);
}

Quat EulerDegrees(const Vec3& degrees) {
  Vec3 r = degrees * kDegToRad;
  Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 ToEulerDegrees(const Quat& q) {
  // Rotation matrix of R = Ry * Rx * Rz; read the angles back from its entries.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; element (row 1, col 2) = -sin(x)
  float sx = Clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Both atan2 calls here use entries scaled by cos(x), which vanish as x nears 90 degrees either
  // way.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put all of the remaining rotation into yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  // Maps -90 to 270, and snaps values just under 360 to 0 so a tiny negative angle does not read
  // as almost a full turn.
  auto wrap = [](float rad) {
    float d = rad * kRadToDeg;
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9999f) d = 0.0f;
    return d;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-12f) return Quat(1, 0, 0, 0);
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-12f) return Quat(1, 0, 0, 0);
  Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  // With up parallel to forward the cross product vanishes, so +Z stands in for up; if forward
  // lies along Z too, +X becomes right.
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(Vec3(0, 0, 1), f);
  if (glm::dot(r, r) < 1e-12f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
  // Knot gaps are the square root of the distance, so points 4 apart are 2 apart in knots. The
  // floor keeps each gap at least about 0.01, so coincident points cause no division by zero.
  auto knot = [](const Vec3& a, const Vec3& b, float ti) {
    return ti + std::sqrt(std::max(glm::length(b - a), 1e-4f));
  };
  float t0 = 0, t1 = knot(p0, p1, t0), t2 = knot(p1, p2, t1), t3 = knot(p2, p3, t2);
  float u = t1 + (t2 - t1) * t;
  Vec3 a1 = (t1 - u) / (t1 - t0) * p0 + (u - t0) / (t1 - t0) * p1;
  Vec3 a2 = (t2 - u) / (t2 - t1) * p1 + (u - t1) / (t2 - t1) * p2;
  Vec3 a3 = (t3 - u) / (t3 - t2) * p2 + (u - t2) / (t3 - t2) * p3;
  Vec3 b1 = (t2 - u) / (t2 - t0) * a1 + (u - t0) / (t2 - t0) * a2;
  Vec3 b2 = (t3 - u) / (t3 - t1) * a2 + (u - t1) / (t3 - t1) * a3;
  return (t2 - u) / (t2 - t1) * b1 + (u - t1) / (t2 - t1) * b2;
}

}  // namespace engine::math
