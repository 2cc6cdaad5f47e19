// FollowCamera: the chase-camera rig. It moves the object it sits on (the Camera may be on
// the same object or a child) to follow a target from behind and above.
//
// Each LateUpdate, on game time (a paused game, delta_time 0, freezes the rig):
//   - the rig's heading eases toward the target's heading (rotationDamping, per second) and
//     its height toward target + height (positionDamping, per second); it stands `distance`
//     behind the target along that heading;
//   - it looks at the point `lookAtHeight` above the target, moved ahead by the target's
//     horizontal velocity times lookAhead seconds (velocity estimated from its motion);
//   - walls: a sphere of collisionRadius is cast from the look point (without look-ahead)
//     back to the wanted position against obstacleLayers; the first static collider hit
//     pulls the rig in front of it at once, and the rig eases back out when the way clears.
//     Bodies with a Rigidbody (the target's own, other trucks) are looked past in steps of
//     one sphere diameter, at most 16 sweeps a frame. No PhysicsWorld: no cast.
// In a headless run (a Renderer that draws nothing) the rig stands still: only a display reads
// it. The first frame with a target snaps into place; a new target (SetTargetObj, also as the
// named message "SetTargetObj" with an object) is joined smoothly. A target whose object is
// being destroyed is dropped. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace engine::vehicle {

class FollowCamera : public Component {
  ENGINE_COMPONENT(FollowCamera)
 public:
  Ref<Transform> target;        // "target"
  float distance = 9;           // "distance": metres behind the target
  float height = 3.5f;          // "height": metres above the target's origin
  float look_at_height = 1.5f;  // "lookAtHeight": look point above the target's origin
  float position_damping = 4;   // "positionDamping": height catch-up rate, per second
  float rotation_damping = 3;   // "rotationDamping": heading catch-up rate, per second
  float look_ahead = 0.15f;     // "lookAhead": seconds of target velocity added to the look point
  float collision_radius = 0.35f;  // "collisionRadius": sphere kept clear of walls
  float min_distance = 1.0f;       // "minDistance": closest the walls may pull the rig
  std::vector<std::string> obstacle_layers{"Default"};  // "obstacleLayers": static world

  // Follows `new_target` from now on (null stops following).
  void SetTargetObj(Transform* new_target);
  // Re-reads obstacleLayers (done at Start); unknown names log an error and are skipped.
  void RefreshObstacleMask();

  // Where the rig wants to be this frame before walls; for tools and tests.
  Vec3 wanted_position() const { return wanted_; }
  // The rig is pulled in by a wall.
  bool obstructed() const { return obstructed_; }

  void Start() override;
  void LateUpdate() override;

 private:
  void Snap();
  // Distance from `origin` along `dir` (unit) the rig may go, up to `length`.
  float ClearDistance(const Vec3& origin, const Vec3& dir, float length, bool& hit) const;

  uint32_t layer_mask_ = 0;
  bool snapped_ = false;
  float yaw_ = 0;         // degrees, the rig's heading
  float rig_height_ = 0;  // world y of the wanted position
  float pull_ = -1;       // current allowed distance from the look point; <0 none yet
  Vec3 last_target_{0};
  Vec3 velocity_{0};
  Vec3 wanted_{0};
  bool obstructed_ = false;
};

}  // namespace engine::vehicle
