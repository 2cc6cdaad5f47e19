#include "engine/vehicle/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"

namespace engine::vehicle {
namespace {

constexpr float kTeleport = 50;        // metres in one frame: a jump, not motion
constexpr float kVelocityRate = 8;     // per second, smoothing of the velocity estimate

// Fraction to move this frame toward a target at `rate` per second (frame-rate independent).
float Approach(float rate, float dt) { return rate > 0 ? 1 - std::exp(-rate * dt) : 1; }

float YawOf(const Vec3& forward) {
  if (forward.x * forward.x + forward.z * forward.z < 1e-8f) return 0;
  return std::atan2(forward.x, forward.z) * math::kRadToDeg;
}

// Signed shortest turn from `from` to `to`, in -180..180 degrees.
float DeltaAngle(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace

void FollowCamera::Reflect(TypeBuilder<FollowCamera>& t) {
  t.Field("target", &FollowCamera::target);
  t.Field("distance", &FollowCamera::distance);
  t.Field("height", &FollowCamera::height);
  t.Field("lookAtHeight", &FollowCamera::look_at_height);
  t.Field("positionDamping", &FollowCamera::position_damping);
  t.Field("rotationDamping", &FollowCamera::rotation_damping);
  t.Field("lookAhead", &FollowCamera::look_ahead);
  t.Field("collisionRadius", &FollowCamera::collision_radius);
  t.Field("minDistance", &FollowCamera::min_distance);
  t.Field("obstacleLayers", &FollowCamera::obstacle_layers);
  t.Operation("SetTargetObj", &FollowCamera::SetTargetObj);
  t.Property("obstructed", &FollowCamera::obstructed);
}

void FollowCamera::SetTargetObj(Transform* new_target) {
  if (new_target == target) return;
  target = new_target;
  if (!target) return;
  // Join smoothly from where the rig is; only the motion estimate starts afresh.
  last_target_ = target->position();
  velocity_ = Vec3(0);
}

void FollowCamera::Start() { RefreshObstacleMask(); }

void FollowCamera::RefreshObstacleMask() {
  uint32_t mask = 0;
  for (const std::string& name : obstacle_layers) {
    int layer = layers::FromName(name);
    if (layer < 0)
      log::Error("FollowCamera on " + game_object()->Path() + ": unknown layer \"" + name +
                 "\" in obstacleLayers; ignored");
    else
      mask |= layers::Mask(layer);
  }
  layer_mask_ = mask;
}

void FollowCamera::Snap() {
  snapped_ = true;
  yaw_ = YawOf(target->forward());
  rig_height_ = target->position().y + height;
  last_target_ = target->position();
  velocity_ = Vec3(0);
  pull_ = -1;
}

float FollowCamera::ClearDistance(const Vec3& origin, const Vec3& dir, float length,
                                  bool& hit) const {
  hit = false;
  physics::PhysicsWorld* world = physics::PhysicsWorld::Of(engine());
  if (!world || !layer_mask_ || length <= 0) return length;
  // Only colliders without a body stop the camera: a truck (the target's own, which the look
  // point usually sits in, or another) does not push it, so the cast looks past them.
  physics::RaycastHit h;
  if (!world->SphereCast(origin, std::max(collision_radius, 0.01f), dir, length, layer_mask_, h,
                         physics::PhysicsWorld::CastTargets::kStaticOnly))
    return length;
  hit = true;
  return h.distance;  // `radius` off the wall
}

void FollowCamera::LateUpdate() {
  if (target && target->game_object()->destroy_queued()) target = nullptr;
  if (!target) return;
  // Nothing draws a headless run's view (and its audio goes to a null device): the rig's only
  // readers are gone, so it keeps its target and saves the wall sweeps.
  const auto* renderer = engine().GetSystem<render::Renderer>();
  if (renderer && renderer->headless()) return;
  const float dt = engine().time().delta_time();
  const Vec3 target_pos = target->position();
  if (!snapped_ || glm::length(target_pos - last_target_) > kTeleport) {
    Snap();
  } else if (dt <= 0) {
    last_target_ = target_pos;  // paused: the rig stands still; hand moves are no speed
    return;
  }

  if (dt > 0) {
    Vec3 v = (target_pos - last_target_) / dt;
    velocity_ += (v - velocity_) * Approach(kVelocityRate, dt);
  }
  last_target_ = target_pos;

  yaw_ += DeltaAngle(yaw_, YawOf(target->forward())) * Approach(rotation_damping, dt);
  rig_height_ += (target_pos.y + height - rig_height_) * Approach(position_damping, dt);
  const float yaw_rad = yaw_ * math::kDegToRad;
  const Vec3 heading(std::sin(yaw_rad), 0, std::cos(yaw_rad));
  wanted_ = target_pos - heading * distance;
  wanted_.y = rig_height_;

  // Keep the view clear: nothing solid between the look point and the rig.
  const Vec3 pivot = target_pos + Vec3(0, look_at_height, 0);
  Vec3 back = wanted_ - pivot;
  const float full = glm::length(back);
  Vec3 position = wanted_;
  obstructed_ = false;
  if (full > 1e-4f) {
    back /= full;
    bool hit = false;
    float allowed = ClearDistance(pivot, back, full, hit);
    if (hit) allowed = std::clamp(allowed - 0.05f, std::min(min_distance, full), full);
    // Pull in at once (never show the inside of a wall); ease back out.
    if (pull_ < 0 || allowed < pull_) pull_ = allowed;
    else pull_ += (allowed - pull_) * Approach(position_damping, dt);
    obstructed_ = pull_ < full - 1e-3f;
    position = pivot + back * pull_;
  }

  Vec3 ahead(velocity_.x, 0, velocity_.z);
  Vec3 look = pivot + ahead * look_ahead;
  Vec3 view = look - position;
  Quat rotation = glm::dot(view, view) > 1e-8f ? math::LookRotation(view) : transform()->rotation();
  transform()->SetPositionAndRotation(position, rotation);
}

}  // namespace engine::vehicle
