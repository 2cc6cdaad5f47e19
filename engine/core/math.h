// Math types and the few numeric helpers the game code shares.
//
// World convention: one unit is one metre, +Y is up, +Z is forward and +X is right.
// Angles at the engine's surface are in degrees; rotations are unit quaternions.
// Euler angles follow the order Z, then X, then Y (roll, pitch, yaw), so yaw turns
// forward (+Z) toward right (+X).
#pragma once

#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colour, linear RGBA in 0..1.
using Color = glm::vec4;

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Interpolation with t clamped to 0..1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Where v lies between a and b, clamped to 0..1; 0 when a == b.
inline float InverseLerp(float a, float b, float v) {
  return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
// Unsigned angle between two vectors in degrees (0 when either is zero).
float Angle(const Vec3& from, const Vec3& to);
// Moves `current` toward `target` by at most `max_delta`.
float MoveTowards(float current, float target, float max_delta);

// Rotation from Euler angles in degrees, applied Z, then X, then Y.
Quat EulerDegrees(const Vec3& degrees);
// Euler angles in degrees (each in 0..360) of a rotation, the inverse of EulerDegrees.
Vec3 ToEulerDegrees(const Quat& q);
// Rotation about `axis` (need not be unit) by `degrees`.
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation that looks along `forward` with `up` as near to up as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

// Point at t (0..1) between p1 and p2 on a centripetal Catmull-Rom curve through p0..p3:
// no cusps or loops however unevenly the points are spaced.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t);

}  // namespace math
}  // namespace engine
