/*
 * Keeps a tree of poses whose world values are worked out only when asked for. Setters store a
 * local value and flag the subtree through MarkDirty; the const getters bring the parent up to
 * date, then themselves, and clear the flag. World-space setters convert into the parent's space
 * first, so the local values stay the one source that the caches are rebuilt from.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace engine {

void Transform::MarkDirty() {
  // Both flags must be set to stop here: reading the matrix clears dirty_ alone, and descendants
  // may then hold fresh matrices that need flagging again.
  if (dirty_ && rotation_dirty_) return;  // children of a dirty transform are dirty already
  dirty_ = rotation_dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::ForceDirty() {
  // The engine's copies write local values directly: every local matrix below is remade too.
  for (Transform* c : children_) c->ForceDirty();
  local_dirty_ = true;
  // Cleared so that MarkDirty does not return early here; the children, already forced above, do
  // return at once.
  dirty_ = rotation_dirty_ = false;
  MarkDirty();
}

void Transform::set_local_position(const Vec3& p) {
  local_position_ = p;
  local_dirty_ = true;
  MarkDirty();
}
void Transform::set_local_rotation(const Quat& q) {
  local_rotation_ = glm::normalize(q);
  local_dirty_ = true;
  MarkDirty();
}
void Transform::set_local_scale(const Vec3& s) {
  local_scale_ = s;
  local_dirty_ = true;
  MarkDirty();
}

const Mat4& Transform::local_to_world() const {
  if (dirty_) {
    // A child whose parent moved keeps its local matrix: only the product is new.
    if (local_dirty_) {
      local_ = glm::translate(Mat4(1.0f), local_position_) * glm::mat4_cast(local_rotation_) *
               glm::scale(Mat4(1.0f), local_scale_);
      local_dirty_ = false;
    }
    // The recursive call refreshes the ancestors first, so no transform is marked clean below a
    // dirty one.
    world_ = parent_ ? parent_->local_to_world() * local_ : local_;
    dirty_ = false;
    inverse_dirty_ = true;
  }
  return world_;
}

const Mat4& Transform::world_to_local() const {
  // Comes before the test because refreshing the world matrix is what flags the inverse as stale.
  const Mat4& world = local_to_world();
  if (inverse_dirty_) {
    inverse_ = glm::inverse(world);
    inverse_dirty_ = false;
  }
  return inverse_;
}

Vec3 Transform::position() const { return Vec3(local_to_world()[3]); }

Quat Transform::rotation() const {
  if (rotation_dirty_) {
    if (parent_) parent_->rotation();  // the parent's flag clears first (see dirty_)
    Quat q = local_rotation_;
    // Multiplies on the left while climbing, so a transform under P under G gets G * P * local.
    for (const Transform* p = parent_; p; p = p->parent_) q = p->local_rotation_ * q;
    rotation_ = q;
    rotation_dirty_ = false;
  }
  return rotation_;
}

Vec3 Transform::lossy_scale() const {
  Vec3 s = local_scale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->local_scale_;
  return s;
}

void Transform::set_position(const Vec3& p) {
  local_position_ = parent_ ? Vec3(parent_->world_to_local() * Vec4(p, 1.0f)) : p;
  local_dirty_ = true;
  MarkDirty();
}

void Transform::set_rotation(const Quat& q) {
  local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  local_dirty_ = true;
  MarkDirty();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  set_position(p);
  set_rotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
  return Vec3(local_to_world() * Vec4(p, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  return Vec3(world_to_local() * Vec4(p, 1.0f));
}
Vec3 Transform::TransformVector(const Vec3& v) const {
  return Vec3(local_to_world() * Vec4(v, 0.0f));
}
Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  return Vec3(world_to_local() * Vec4(v, 0.0f));
}

void Transform::Rotate(const Vec3& euler_degrees) {
  set_local_rotation(local_rotation_ * math::EulerDegrees(euler_degrees));
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  Quat q = math::AngleAxis(degrees, axis);
  // Moving first leaves the orientation alone, so rotation() below still reads the old one.
  set_position(point + q * (position() - point));
  set_rotation(q * rotation());
}

void Transform::LookAt(const Vec3& world_target, const Vec3& up) {
  Vec3 d = world_target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (glm::dot(d, d) < 1e-12f) return;
  set_rotation(math::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool keep_world) {
  // Taking itself or a descendant as parent would close a loop, and walks up parent_ would never
  // end.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
  Vec3 world_pos = position();
  Quat world_rot = rotation();
  Vec3 world_scale = lossy_scale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  ForceDirty();
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
    Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3(1);
    // Divides out the new parent's scale: world 6 under a parent of 2 gives local 3. A zero parent
    // axis gives 0 rather than a division by zero.
    local_scale_ = Vec3(ps.x != 0 ? world_scale.x / ps.x : 0, ps.y != 0 ? world_scale.y / ps.y : 0,
                        ps.z != 0 ? world_scale.z / ps.z : 0);
    local_dirty_ = true;
    MarkDirty();
  }
  owner_->OnParentChanged();
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

int Transform::sibling_index() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

// Each pass consumes one part of the path. Empty parts are skipped, so "a//b" equals "a/b" and an
// empty path returns this transform. The first child with a matching name is taken, without trying
// later namesakes if the rest fails.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

// The walk starts at this transform, so it counts as its own child.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

}  // namespace engine
