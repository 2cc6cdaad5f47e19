// Component: the base of every behaviour attached to a GameObject.
//
// Life cycle, in the order the engine calls the hooks (see docs/architecture.md):
//   Awake        once, when the object is first active in the hierarchy (after settings load)
//   OnEnable     each time the component becomes enabled and its object active in the hierarchy
//   Start        once, before the first FixedUpdate or Update of an enabled, active component
//   FixedUpdate  every fixed step (0.02 s of game time), then the physics step and contacts
//   Update       every frame
//   LateUpdate   every frame, after delayed calls and routines
//   OnDisable    each time it stops being enabled and active
//   OnDestroy    once, when it is destroyed (at the end of the frame), if it had woken
//   OnApplicationFocus(bool)  on every app focus change
//   OnCollisionStay(Collision) every fixed step while its body touches another (physics layer)
// No hook runs while the component is disabled or its object inactive, except OnDestroy and
// OnApplicationFocus. Hooks may create, destroy, activate or deactivate objects freely: the
// engine never invalidates the loop it is running.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/value.h"

namespace engine {

class ComponentType;
class Engine;
class GameObject;
class Transform;
class Routine;
struct Collision;

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* game_object() const { return owner_; }
  Transform* transform() const;
  Engine& engine() const;
  // The registered type of this component (set when it is attached).
  const ComponentType& type() const { return *type_; }
  // Its type's ComponentType::id(); what lookups by type compare.
  uint32_t type_id() const { return type_id_; }
  // Index and generation in the engine's slot table (given when attached); what a Ref holds.
  const Identity& identity() const { return identity_; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled and its object active in the hierarchy: the state in which hooks run.
  bool is_active_and_enabled() const;
  // The per-frame hooks, for resting one of them.
  enum class FrameHook { kFixedUpdate = 0, kUpdate = 1, kLateUpdate = 2 };
  // While a hook rests, the frame loop of that hook passes over this component as over a
  // disabled one, without reading it; the component stays enabled, its other hooks run, and
  // enabling or activation does not end the rest. For a component that has nothing to do
  // frame by frame for a while (an ended fade, effects where nothing is drawn).
  void SetResting(FrameHook hook, bool resting);
  // Rests (or wakes) all three.
  void set_resting(bool resting);
  bool resting(FrameHook hook) const { return resting_ & (1u << static_cast<int>(hook)); }

  // Sibling lookup on the same object.
  template <class T>
  T* GetComponent() const;

  // Delayed call by name: runs the public operation `operation` of this component after
  // `delay` seconds of game time. Stands still while the time scale is 0.
  void Invoke(std::string_view operation, float delay);
  // Repeating form: first after `delay`, then every `rate` seconds.
  void InvokeRepeating(std::string_view operation, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view operation);
  bool IsInvoking(std::string_view operation) const;

  // Starts a timed routine owned by this component; it ends with the component and is
  // stopped when the component is disabled.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

  // Hooks. Override only the ones needed.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*has_focus*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Engine;
  void Rest(unsigned mask);  // the resting hooks, a bit per FrameHook

  // Packed into one cache line with the vtable pointer: the frame loops read these.
  GameObject* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  Identity identity_;
  uint32_t type_id_ = 0;
  int type_slot_ = -1;           // position in the engine's list of components of its type
  int slots_[3] = {-1, -1, -1};  // positions in the engine's fixed, update and late lists
  bool enabled_ : 1 = true;
  bool awoken_ : 1 = false;
  bool started_ : 1 = false;
  bool start_queued_ : 1 = false;
  bool on_enable_called_ : 1 = false;  // between OnEnable and OnDisable
  bool destroy_queued_ : 1 = false;
  unsigned resting_ : 3 = 0;  // a bit per FrameHook
};

}  // namespace engine

namespace engine::detail {

// Whether components of each registered type are a T (T or derived from it), by type id:
// 0 not known yet, 1 yes, -1 no. A T learns the answer for a type the first time it meets a
// component of that type (one dynamic_cast per pair of types, ever). Main thread only.
template <class T>
constinit inline std::vector<int8_t> g_type_matches;

template <class T>
bool LearnIsA(const Component& c) {
  std::vector<int8_t>& m = g_type_matches<T>;
  if (m.size() <= c.type_id()) m.resize(c.type_id() + 1, 0);
  if constexpr (std::is_base_of_v<T, Component>)
    m[c.type_id()] = 1;  // every component is one
  else
    m[c.type_id()] = dynamic_cast<const T*>(&c) ? 1 : -1;
  return m[c.type_id()] > 0;
}

// One table load and compare once learnt.
template <class T>
inline bool IsA(const Component& c) {
  const std::vector<int8_t>& m = g_type_matches<T>;
  const uint32_t id = c.type_id();
  if (id < m.size() && m[id] != 0) return m[id] > 0;
  return LearnIsA<T>(c);
}

// Lookups that take interfaces too: a type not derived from Component (an interface such as
// a pointer handler) goes through dynamic_cast.
template <class T>
T* AsA(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>)
    return IsA<T>(*c) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

}  // namespace engine::detail

#include "engine/core/game_object.h"

template <class T>
T* engine::Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
