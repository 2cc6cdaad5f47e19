#include "engine/input/input_math.h"

#include <cmath>

namespace engine::input {
namespace {
constexpr float kStandardGravity = 9.80665f;
}

float StepKeyAxis(float value, float target, float dt, const AxisRates& rates) {
  if (dt < 0) dt = 0;
  if (target == 0) return math::MoveTowards(value, 0.0f, rates.gravity * dt);
  if ((target > 0 && value < 0) || (target < 0 && value > 0)) value = 0;
  return math::MoveTowards(value, target, rates.sensitivity * dt);
}

float ApplyDeadZone(float v, float dead_zone) {
  v = math::Clamp(v, -1.0f, 1.0f);
  dead_zone = math::Clamp(dead_zone, 0.0f, 0.99f);
  float a = std::fabs(v);
  if (a < dead_zone) return 0.0f;
  float scaled = (a - dead_zone) / (1.0f - dead_zone);
  return v < 0 ? -scaled : scaled;
}

float WrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

Vec3 AccelerationFromSensor(const float m_s2[3], LandscapeSide side) {
  // The sensor reports the reaction to gravity; the engine reports gravity's pull, so the
  // signs flip. Turning portrait into landscape swaps X and Y.
  float px = m_s2[0] / kStandardGravity, py = m_s2[1] / kStandardGravity;
  float pz = m_s2[2] / kStandardGravity;
  if (side == LandscapeSide::kPortraitRightUp) return Vec3(py, -px, -pz);
  return Vec3(-py, px, -pz);
}

}  // namespace engine::input
