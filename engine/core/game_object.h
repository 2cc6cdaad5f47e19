// GameObject: a named scene object with a Transform, a layer, an active flag and components.
//
// Objects are created and owned by the Engine (Engine::CreateObject, Instantiate, the scene
// loader) and destroyed at the end of the frame (Engine::Destroy). An object is active in the
// hierarchy when it and all its parents are active; the cached flag is kept up to date on
// every transition, so reading it costs nothing.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class Component;
class ComponentType;
class Engine;
class Scene;

namespace detail {
// `c` as a T, or nullptr (engine/core/component.h).
template <class T>
T* AsA(Component* c);
}  // namespace detail

class GameObject {
 public:
  GameObject(Engine* engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  int layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  Scene* scene() const { return scene_; }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  // Runs OnEnable / OnDisable on every object of the subtree whose state changes.
  void SetActive(bool active);
  bool destroy_queued() const { return destroy_queued_; }
  // Index and generation in the engine's slot table; what Ref<GameObject> holds.
  const Identity& identity() const { return identity_; }

  // Attaches a new component of a registered type; Awake and OnEnable run at once when
  // the object is active in the hierarchy. T must be registered.
  template <class T>
  T* AddComponent() {
    return static_cast<T*>(AddComponent(typeid(T)));
  }
  Component* AddComponent(const std::type_info& type);
  Component* AddComponent(const ComponentType& type);

  // First component of type T (or derived from T); nullptr when none. Compares type ids
  // (see detail::IsA); an interface type not derived from Component is cast for.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (T* t = detail::AsA<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (T* t = detail::AsA<T>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first search of this object and its descendants.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
      if (T* t = c->game_object()->GetComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(out, include_inactive);
    return out;
  }
  // Component by registered type name ("CarController"); nullptr when none.
  Component* GetComponentByName(std::string_view type_name) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Path from the root of its hierarchy, "root/child/leaf".
  std::string Path() const;

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive) {
    if (!include_inactive && !active_in_hierarchy_) return;
    for (const auto& c : components_)
      if (T* t = detail::AsA<T>(c.get())) out.push_back(t);
    for (Transform* c : transform_.children())
      c->game_object()->CollectInChildren<T>(out, include_inactive);
  }
  void OnParentChanged();
  void RefreshActiveInHierarchy();
  void CollectActivationChanges(std::vector<std::pair<GameObject*, bool>>& changed);

  Engine* engine_;
  std::string name_;
  Transform transform_;
  Scene* scene_ = nullptr;
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // becomes true when the engine first activates it
  bool live_ = false;                 // registered with the engine and its scene
  bool destroy_queued_ = false;
  size_t index_ = 0;  // position in the engine's object list
  Identity identity_;
  std::vector<std::unique_ptr<Component>> components_;
};

inline const Identity& Transform::identity() const {
  return owner_->identity();
}

}  // namespace engine
