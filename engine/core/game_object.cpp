#include "engine/core/game_object.h"

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

GameObject::GameObject(Engine* engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  if (live_) RefreshActiveInHierarchy();
}

void GameObject::CollectActivationChanges(std::vector<std::pair<GameObject*, bool>>& changed) {
  const Transform* p = transform_.parent();
  bool now = live_ && active_self_ && !(p && !p->game_object()->active_in_hierarchy_);
  if (now != active_in_hierarchy_) {
    active_in_hierarchy_ = now;
    changed.emplace_back(this, now);
    // Runnable from now on (its OnEnable comes in the second phase), as far as the frame
    // loops know.
    if (now)
      for (const auto& c : components_) engine_->SetMayRun(c.get(), true);
  }
  for (Transform* c : transform_.children())
    if (c->game_object()->live_) c->game_object()->CollectActivationChanges(changed);
}

void GameObject::RefreshActiveInHierarchy() {
  // Two phases: the whole subtree takes its new state first, then the hooks run in
  // hierarchy order, so an OnEnable already sees its siblings and children as active. The
  // changes go on the engine's list, above those of an activation whose hook runs this one,
  // and leave it after: once the list has grown, a change allocates nothing.
  std::vector<std::pair<GameObject*, bool>>& changed = engine_->activation_changes_;
  const size_t begin = changed.size();
  CollectActivationChanges(changed);
  const size_t end = changed.size();
  for (size_t i = begin; i < end; ++i) {
    auto [object, state] = changed[i];  // a copy: the hooks may grow the list
    if (object->active_in_hierarchy_ != state) continue;  // flipped again by a hook
    if (state)
      engine_->OnBecameActive(object);
    else
      engine_->OnBecameInactive(object);
  }
  changed.resize(begin);
}

void GameObject::OnParentChanged() {
  if (transform_.parent()) {
    engine_->RemoveRoot(this);
    Scene* s = transform_.parent()->game_object()->scene_;
    if (s != scene_) {
      std::function<void(GameObject*)> set_scene = [&](GameObject* o) {
        o->scene_ = s;
        for (Transform* c : o->transform_.children()) set_scene(c->game_object());
      };
      set_scene(this);
    }
  } else {
    auto& roots = scene_->roots_;
    if (std::find(roots.begin(), roots.end(), this) == roots.end()) engine_->AddRoot(this);
  }
  if (live_) RefreshActiveInHierarchy();
}

Component* GameObject::AddComponent(const std::type_info& type) {
  const ComponentType* t = Registry::Global().Find(type);
  if (!t) {
    log::Error(std::string("AddComponent: type not registered: ") + type.name());
    return nullptr;
  }
  return AddComponent(*t);
}

Component* GameObject::AddComponent(const ComponentType& type) {
  std::unique_ptr<Component> c = type.Create();
  Component* raw = c.get();
  engine_->AttachComponent(this, std::move(c), type);
  return raw;
}

Component* GameObject::GetComponentByName(std::string_view type_name) const {
  for (const auto& c : components_)
    if (c->type().name() == type_name) return c.get();
  return nullptr;
}

std::string GameObject::Path() const {
  std::string path = name_;
  for (const Transform* p = transform_.parent(); p; p = p->parent())
    path = p->game_object()->name_ + "/" + path;
  return path;
}

}  // namespace engine
