// Engine: owns the scene objects, runs the frame, and offers lookup, messages, delayed calls
// and routines to components.
//
// Frame order (Frame()):
//   1. work posted from other threads runs; scene loads advance (a finished load swaps
//      scenes here)
//   2. systems' BeginFrame (input)
//   3. fixed steps, as many as the accumulated game time asks: pending Starts, FixedUpdate of
//      every component, then systems' FixedStep (physics step and contact callbacks)
//   4. pending Starts, Update
//   5. delayed calls, timed destroys, then routines
//   6. LateUpdate
//   7. systems' EndFrame (render)
//   8. the destroy queue: OnDisable / OnDestroy, objects freed
// Components created during a phase join the lists from the next phase that starts after
// their Start. Destroyed ones stay in memory until step 8, but references to them (Ref)
// read null from the Destroy call on, and their delayed calls and routines no longer run.
//
// Several engines may exist side by side (tests): each owns all of its state, and other
// layers keep theirs per engine too (Own<T>), so nothing of one engine is seen by another.
// Components reach a service of their engine with X::Of(engine()). Main thread only, except
// Post().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/identity_table.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/value.h"

namespace engine {

struct OperationInfo;

// A layer plugged into the frame (input, physics, audio, renderer). Hooks run on the main
// thread in the frame order above.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame(Engine&) {}
  virtual void FixedStep(Engine&, float /*dt*/) {}
  virtual void EndFrame(Engine&) {}
  virtual void OnFocus(Engine&, bool /*has_focus*/) {}
  // A scene finished loading and is current (after its objects were activated).
  virtual void OnSceneLoaded(Engine&, Scene&) {}
  // Called just before a scene switch destroys the old scene's objects.
  virtual void OnSceneSwitch(Engine&) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Random& random() { return random_; }
  SceneManager& scenes() { return scenes_; }
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Systems are not owned; they must outlive the engine's frames.
  void AddSystem(EngineSystem* system);
  void RemoveSystem(EngineSystem* system);
  // The first system that is an S, or nullptr; remembered by type until systems change.
  template <class S>
  S* GetSystem() const {
    const size_t id = OwnedId<S>();  // a number of the type, taken once
    if (id < system_cache_.size() && system_cache_[id].known)
      return static_cast<S*>(system_cache_[id].system);
    S* found = nullptr;
    for (EngineSystem* s : systems_)
      if ((found = dynamic_cast<S*>(s))) break;
    CacheSystem(id, found);
    return found;
  }
  const std::vector<EngineSystem*>& systems() const { return systems_; }

  // ---- State other layers keep per engine ---------------------------------------------------
  // This engine's one T (made on first use, from this engine when T(Engine&) exists, else
  // default-constructed), destroyed with the engine after its objects. How a layer keeps
  // per-engine state (render lists, canvases, the UI atlas) instead of process-wide state;
  // callers reach it through that layer's X::Of(engine).
  template <class T>
  T& Own() {
    const size_t id = OwnedId<T>();
    if (id >= owned_.size()) owned_.resize(id + 1);
    if (!owned_[id]) owned_[id] = std::make_unique<Owned<T>>(*this);
    return static_cast<Owned<T>*>(owned_[id].get())->value;
  }
  // The same, or nullptr when this engine has not made one yet.
  template <class T>
  T* FindOwn() const {
    const size_t id = OwnedId<T>();
    return id < owned_.size() && owned_[id] ? &static_cast<Owned<T>*>(owned_[id].get())->value
                                            : nullptr;
  }

  // ---- Objects ---------------------------------------------------------------------------
  // Creates a live, active object in `scene` (the current scene when null) or under
  // `parent` (which decides the scene).
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr, Scene* scene = nullptr);
  // Creates an object that is not live yet; the scene loader builds whole trees this way and
  // then calls Activate on the roots.
  GameObject* CreateDetached(std::string name, Scene* scene, GameObject* parent);
  // Makes a detached tree live: Awake and OnEnable on everything active in it.
  void Activate(GameObject* root);
  // Copies an object and its subtree (components and their settings fields); references
  // into the copied subtree point at the copies. Keeps the original's position unless
  // `parent` is given. The copy is live and active as the original was.
  GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);
  // Queues `object` and its subtree (or one component) for destruction at the end of the
  // frame; references to them read null at once. Safe to call repeatedly and from any hook.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Queues `object` for destruction once `delay` seconds of game time have passed (stands
  // still while the time scale is 0). Forgotten when the object goes before that.
  void Destroy(GameObject* object, float delay);
  // Moves a root object (or the root of `object`) into the persistent pseudo-scene.
  void DontDestroyOnLoad(GameObject* object);
  Scene& persistent_scene() { return *persistent_; }
  // Every loaded scene, persistent one first.
  std::vector<Scene*> loaded_scenes() const;

  // ---- Lookup ----------------------------------------------------------------------------
  // First active object with this name in any loaded scene; nullptr when none. A name with
  // '/' is a path: its first part matches an active object at any depth, the rest its active
  // descendants ("panel/unlock Image/unlockxp Text"); a leading '/' anchors it at a root.
  GameObject* Find(std::string_view name) const;
  // "root/child/leaf" from a root object of any loaded scene; finds inactive objects too.
  GameObject* FindPath(std::string_view path) const;
  // The first component of type T (or derived) on a live object (active unless
  // `include_inactive`), in the order a walk over every object would meet them; the engine's
  // lists by type make it cost the number of such components, not of objects. An interface
  // type not derived from Component walks the objects.
  template <class T>
  T* FindObjectOfType(bool include_inactive = false) const {
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(FindFirstOfType(&detail::IsA<T>, include_inactive));
    } else {
      for (GameObject* o : objects_)
        if (o->live_ && !o->destroy_queued_ && (include_inactive || o->active_in_hierarchy()))
          if (T* t = o->GetComponent<T>()) return t;
      return nullptr;
    }
  }
  // Every such component, in the same order.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool include_inactive = false) const {
    std::vector<T*> out;
    if constexpr (std::is_base_of_v<Component, T>) {
      std::vector<Component*> found;
      FindAllOfType(&detail::IsA<T>, include_inactive, found);
      out.reserve(found.size());
      for (Component* c : found) out.push_back(static_cast<T*>(c));
    } else {
      for (GameObject* o : objects_)
        if (o->live_ && !o->destroy_queued_ && (include_inactive || o->active_in_hierarchy()))
          for (T* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  // Objects in memory: live ones, detached ones and those destroyed in this frame.
  size_t object_count() const { return objects_.size(); }

  // ---- Messages and calls ----------------------------------------------------------------
  // Delivers `message` synchronously to every component of `target` whose type has an
  // operation of that name; a null target is skipped. Returns how many received it.
  int SendMessage(GameObject* target, std::string_view message, const Value& arg = {});
  // Same, to the active object found by name.
  int SendMessageTo(std::string_view object_name, std::string_view message, const Value& arg = {});
  // Calls a public operation of one component; false when it has none of that name or the
  // argument does not fit.
  bool Call(Component& component, std::string_view operation, const Value& arg = {});

  // ---- Delayed calls and routines (see Component) ----------------------------------------
  void Invoke(Component& c, std::string_view operation, float delay, float rate);
  void CancelInvoke(const Component& c, std::string_view operation);  // "" = all
  bool IsInvoking(const Component& c, std::string_view operation) const;
  // Owner may be null for engine-level routines.
  void StartRoutine(Component* owner, Routine routine);
  void StopRoutines(const Component* owner);
  size_t routine_count() const { return routines_.size(); }

  // ---- Main-thread dispatcher --------------------------------------------------------------
  // Queues work for the main thread; it runs at the start of the next frame (step 1), in the
  // order posted. The one engine call that is safe from any thread.
  void Post(std::function<void()> work);

  // ---- App ------------------------------------------------------------------------------
  // Delivers an app focus change to every component and system.
  void SetFocus(bool has_focus);
  bool has_focus() const { return has_focus_; }
  void RequestQuit(int exit_code = 0);
  bool quit_requested() const { return quit_requested_; }
  int exit_code() const { return exit_code_; }

  // Destroys every object of every scene now (OnDisable, OnDestroy), while the systems are
  // still there; the destructor does the same for whatever is left. Idempotent.
  void Shutdown();

  // Runs one frame of `real_dt` real seconds.
  void Frame(double real_dt);

  // Marks the scene clock's start (the scene manager calls it when a load completes).
  void RestartSceneClock();

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;

  struct OwnedBase {
    virtual ~OwnedBase() = default;
  };
  template <class T>
  struct Owned : OwnedBase {
    explicit Owned(Engine& engine) : value(Make(engine)) {}
    static T Make(Engine& engine) {
      if constexpr (std::is_constructible_v<T, Engine&>) return T(engine);
      else return T();
    }
    T value;
  };
  // A small number for each type, taken on first use: where Own() and GetSystem() keep theirs.
  static size_t NextOwnedId();
  template <class T>
  static size_t OwnedId() {
    static const size_t id = NextOwnedId();
    return id;
  }

  struct InvokeEntry {
    Ref<Component> target;
    const OperationInfo* op;
    double due;
    double rate;  // <= 0: once
    uint64_t seq;
  };
  struct RoutineEntry {
    const Component* owner;  // the key StopRoutines matches; null for engine-level routines
    Ref<Component> owner_ref;  // reads null once the owner is destroyed
    Routine routine;
    double due;  // in the clock its wait names
    WaitKind kind;
  };

  void Register(GameObject* object);
  void JoinTypeList(Component* c);
  void LeaveTypeList(Component* c);
  Component* FindFirstOfType(bool (*is_a)(const Component&), bool include_inactive) const;
  void FindAllOfType(bool (*is_a)(const Component&), bool include_inactive,
                     std::vector<Component*>& out) const;
  static bool WalkOrder(const Component* a, const Component* b);
  static bool Findable(const GameObject* o, bool include_inactive);
  void CacheSystem(size_t id, void* system) const;
  void AttachComponent(GameObject* object, std::unique_ptr<Component> component,
                       const ComponentType& type);
  void ActivateSubtree(GameObject* object);
  void JoinHookLists(Component* c);
  // Marks whether `c` may run its per-frame hooks: false only while it is disabled, its
  // object inactive or it rests, so the frame loops pass over it without reading it.
  void SetMayRun(Component* c, bool may_run);
  void OnBecameActive(GameObject* object);
  void OnBecameInactive(GameObject* object);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void RunStarts();
  void RunPosted();
  void RunInvokes();
  void RunRoutines();
  void ScheduleRoutine(RoutineEntry& entry);
  void ProcessDestroyQueue();
  void DestroyNow(GameObject* object);
  void MarkSubtreeQueued(GameObject* object);
  void QueueSubtree(GameObject* object);
  void RetireIdentities(GameObject* object);
  void FreeObject(GameObject* object);
  void ForgetComponent(Component* c);
  void DestroySceneObjects(Scene& scene);
  void RemoveRoot(GameObject* object);
  void AddRoot(GameObject* object);
  Scene* CreateScene(const std::string& name);
  void DeleteScene(Scene* scene);

  Time time_;
  Random random_;
  SceneManager scenes_;
  Screen screen_;
  std::vector<EngineSystem*> systems_;
  // GetSystem's answers by the OwnedId of the type asked for; cleared when the systems change.
  struct CachedSystem {
    void* system = nullptr;
    bool known = false;
  };
  mutable std::vector<CachedSystem> system_cache_;
  std::vector<std::unique_ptr<OwnedBase>> owned_;  // by OwnedId; see Own()

  std::vector<std::unique_ptr<Scene>> scene_storage_;
  Scene* persistent_ = nullptr;
  IdentityTable identities_;          // of objects and attached components
  std::vector<GameObject*> objects_;  // owned; each object knows its index
  // Attached components by type id (detached and inactive objects too; lookups filter).
  std::vector<std::vector<Component*>> live_by_type_;

  // Per-hook lists; destroyed components leave null holes that are compacted after the frame.
  struct HookEntry {
    Component* component;
    bool may_run;  // see SetMayRun
  };
  std::vector<HookEntry> fixed_list_, update_list_, late_list_;
  std::vector<HookEntry>& HookList(int id);
  std::vector<Component*> start_queue_;
  std::vector<GameObject*> destroy_objects_;
  std::vector<Component*> destroy_components_;
  bool lists_dirty_ = false;
  // Activation changes being delivered (GameObject::RefreshActiveInHierarchy), nested ones
  // above the ones whose hooks started them.
  std::vector<std::pair<GameObject*, bool>> activation_changes_;

  struct TimedDestroy {
    Ref<GameObject> object;
    double due;
  };
  void RunTimedDestroys();
  std::vector<TimedDestroy> timed_destroys_;

  std::vector<InvokeEntry> invokes_;
  uint64_t invoke_seq_ = 0;
  std::vector<RoutineEntry> routines_;
  std::vector<RoutineEntry> new_routines_;
  bool running_routines_ = false;

  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;

  bool has_focus_ = true;
  bool quit_requested_ = false;
  int exit_code_ = 0;
};

}  // namespace engine
