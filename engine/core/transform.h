// Transform: position, rotation and scale of a scene object, relative to its parent.
//
// Every GameObject owns exactly one Transform. The parent/child links live here; the
// local matrix, the world matrix, its inverse and the world rotation are cached and recomputed
// lazily after a change of its own values (the local matrix) or anywhere above (the rest), by
// the same arithmetic each time, so a cached value equals a fresh one.
// Main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* game_object() const { return owner_; }
  // Its object's identity: a Ref<Transform> reads null once the object is destroyed.
  const Identity& identity() const;

  // Local values, relative to the parent (or the world for a root).
  const Vec3& local_position() const { return local_position_; }
  const Quat& local_rotation() const { return local_rotation_; }
  const Vec3& local_scale() const { return local_scale_; }
  void set_local_position(const Vec3& p);
  void set_local_rotation(const Quat& q);
  void set_local_scale(const Vec3& s);
  Vec3 local_euler_angles() const { return math::ToEulerDegrees(local_rotation_); }
  void set_local_euler_angles(const Vec3& degrees) {
    set_local_rotation(math::EulerDegrees(degrees));
  }

  // World values.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  void set_position(const Vec3& p);
  void set_rotation(const Quat& q);
  Vec3 euler_angles() const { return math::ToEulerDegrees(rotation()); }
  void set_euler_angles(const Vec3& degrees) { set_rotation(math::EulerDegrees(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  // Unit axes of this transform in world space.
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  const Mat4& local_to_world() const;
  const Mat4& world_to_local() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  // Directions ignore scale; vectors honour it.
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
  Vec3 TransformVector(const Vec3& v) const;
  Vec3 InverseTransformVector(const Vec3& v) const;

  void Translate(const Vec3& world_delta) { set_position(position() + world_delta); }
  // Rotates by Euler angles in degrees, about the local axes.
  void Rotate(const Vec3& euler_degrees);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& world_target, const Vec3& up = Vec3(0, 1, 0));

  // Hierarchy. SetParent keeps the world pose when `keep_world` is true.
  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool keep_world = true);
  Transform* root();
  size_t child_count() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return children_[i]; }
  const std::vector<Transform*>& children() const { return children_; }
  int sibling_index() const;
  // Finds a descendant by a '/'-separated path of child names; inactive children count.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;

 private:
  friend class Engine;
  void MarkDirty();
  // Marks this subtree dirty whatever its flags say, local matrices included (after a change
  // of parent, or local values written directly).
  void ForceDirty();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 local_position_{0, 0, 0};
  Quat local_rotation_{1, 0, 0, 0};
  Vec3 local_scale_{1, 1, 1};
  mutable Mat4 local_{1.0f};  // of the local values, when local_dirty_ is false
  mutable Mat4 world_{1.0f};
  mutable Mat4 inverse_{1.0f};  // of world_, when inverse_dirty_ is false
  mutable Quat rotation_{1, 0, 0, 0};
  // A transform whose world_ (rotation_) is stale has every descendant's stale too: each is
  // brought up to date only after its parent's.
  mutable bool local_dirty_ = true;  // set by every change of the local values
  mutable bool dirty_ = true;
  mutable bool rotation_dirty_ = true;
  mutable bool inverse_dirty_ = true;
};

}  // namespace engine
