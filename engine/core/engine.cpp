/*
 * Runs a world of scenes, objects and components: it creates and clones object trees, drives
 * component hooks frame by frame and frees what was destroyed. Frame is the driver, taking posted
 * work, fixed steps, updates, delayed calls, routines and late updates in that order, with
 * ProcessDestroyQueue last. Destroy only marks and queues, so pointers held by a running loop stay
 * valid until that last step. Components are listed by type for lookups and by frame hook for the
 * loops; each stores its positions in those lists, so code that moves an entry must also update
 * the stored position.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {
namespace {

// The same numbers index Component::slots_ and pick the bit in resting_, so they must agree with
// Component::FrameHook.
enum ListId { kFixedList = 0, kUpdateList = 1, kLateList = 2 };

}  // namespace

Engine::Engine() : scenes_(*this) {
  // Created first, so it is at the front of scene_storage_ and searches by name visit it before
  // the other scenes. It also takes new root objects while there is no current scene.
  persistent_ = CreateScene("DontDestroyOnLoad");
  persistent_->persistent_ = true;
}

Engine::~Engine() {
  Shutdown();
  while (!objects_.empty()) FreeObject(objects_.back());  // anything left (detached trees)
  owned_.clear();  // after the objects: components leave the lists kept there
}

void Engine::Shutdown() {
  // Tear down every scene as an unload would, so OnDisable / OnDestroy run.
  for (Scene* s : loaded_scenes()) DestroySceneObjects(*s);
  ProcessDestroyQueue();
  // Cleared after the hooks have run, since OnDisable and OnDestroy may still schedule calls.
  routines_.clear();
  invokes_.clear();
}

// One counter serves every Engine in the process, so two engines do not hand out the same id.
size_t Engine::NextOwnedId() {
  static std::atomic<size_t> next{0};
  return next++;
}

void Engine::AddSystem(EngineSystem* system) {
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
    systems_.push_back(system);
  // A changed set of systems can make an earlier lookup result stale, so the cache is emptied and
  // refilled on demand.
  system_cache_.clear();
}

void Engine::RemoveSystem(EngineSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
  system_cache_.clear();
}

void Engine::CacheSystem(size_t id, void* system) const {
  if (system_cache_.size() <= id) system_cache_.resize(id + 1);
  // The flag tells an id that has been looked up from a slot that resize merely created.
  system_cache_[id] = {system, true};
}

// ---- Scenes ----------------------------------------------------------------------------

Scene* Engine::CreateScene(const std::string& name) {
  scene_storage_.push_back(std::make_unique<Scene>(name));
  return scene_storage_.back().get();
}

void Engine::DeleteScene(Scene* scene) {
  std::erase_if(scene_storage_, [scene](const auto& s) { return s.get() == scene; });
}

std::vector<Scene*> Engine::loaded_scenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scene_storage_) out.push_back(s.get());
  return out;
}

void Engine::RestartSceneClock() {
  time_.scene_start_ = time_.time_;
}

// Queues the roots and runs no hooks; those run when ProcessDestroyQueue is next called.
void Engine::DestroySceneObjects(Scene& scene) {
  for (GameObject* root : std::vector<GameObject*>(scene.roots_)) Destroy(root);
}

// ---- Objects ---------------------------------------------------------------------------

void Engine::Register(GameObject* object) {
  // index_ mirrors the object's place in objects_; FreeObject relies on it to remove an object
  // without a search.
  object->index_ = objects_.size();
  object->identity_ = identities_.Acquire();
  objects_.push_back(object);
}

// Builds an object that is linked into its tree but not yet live, so no hook runs and lookups by
// type pass over it until Activate. A parent decides the scene, and `scene` is then ignored;
// without either, the object goes to the current scene.
GameObject* Engine::CreateDetached(std::string name, Scene* scene, GameObject* parent) {
  auto* object = new GameObject(this, std::move(name));
  Register(object);
  if (parent) {
    object->scene_ = parent->scene_;
    object->transform_.parent_ = &parent->transform_;
    parent->transform_.children_.push_back(&object->transform_);
  } else {
    object->scene_ = scene ? scene : (scenes_.current_scene() ? scenes_.current_scene() : persistent_);
    object->scene_->roots_.push_back(object);
  }
  return object;
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent, Scene* scene) {
  GameObject* object = CreateDetached(std::move(name), scene, parent);
  Activate(object);
  return object;
}

void Engine::Activate(GameObject* root) { ActivateSubtree(root); }

// Hooks run during activation may add or move children, so the loop walks a copy of the list. A
// child that a hook has already made live is skipped rather than activated twice.
void Engine::ActivateSubtree(GameObject* object) {
  object->live_ = true;
  object->RefreshActiveInHierarchy();
  for (Transform* c : std::vector<Transform*>(object->transform_.children_))
    if (!c->game_object()->live_) ActivateSubtree(c->game_object());
}

// The component joins its object and all lists before Awake, so that lookups made inside Awake can
// find it. On an inactive object, Awake waits until OnBecameActive.
void Engine::AttachComponent(GameObject* object, std::unique_ptr<Component> component,
                             const ComponentType& type) {
  Component* c = component.get();
  ENGINE_ASSERT(c->owner_ == nullptr, "a component attached twice");
  c->owner_ = object;
  c->type_ = &type;
  c->identity_ = identities_.Acquire();
  JoinTypeList(c);
  object->components_.push_back(std::move(component));
  JoinHookLists(c);
  if (object->active_in_hierarchy_) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have disabled or destroyed the component or deactivated its object, so all three
    // are tested afresh.
    if (c->enabled_ && !c->destroy_queued_ && object->active_in_hierarchy_) EnableComponent(c);
  }
}

std::vector<Engine::HookEntry>& Engine::HookList(int id) {
  return id == kFixedList ? fixed_list_ : id == kUpdateList ? update_list_ : late_list_;
}

// A component enters just the lists of the hooks its type reports, so the frame loops do not visit
// the others. The flag starts from the resting bits alone: with resting_ = 2 the update entry
// starts false and the other two true. Whether the component is enabled, started and active is
// tested by the loops themselves.
void Engine::JoinHookLists(Component* c) {
  const HookMask& hooks = c->type_->hooks();
  const bool wanted[3] = {hooks.fixed_update, hooks.update, hooks.late_update};
  for (int id = 0; id < 3; ++id) {
    if (!wanted[id]) continue;
    std::vector<HookEntry>& list = HookList(id);
    c->slots_[id] = static_cast<int>(list.size());
    list.push_back({c, !(c->resting_ & (1u << id))});
  }
}

// Keeps the answer in the list entry, where a frame loop can read it without touching the
// component. A slot of -1 means the component is not in that list. A resting hook stays off even
// when may_run is true, so enabling does not end a rest.
void Engine::SetMayRun(Component* c, bool may_run) {
  for (int id = 0; id < 3; ++id)
    if (c->slots_[id] >= 0)
      HookList(id)[c->slots_[id]].may_run = may_run && !(c->resting_ & (1u << id));
}

void Engine::OnBecameActive(GameObject* object) {
  // Awake for every component first, then OnEnable, as a loaded object expects its
  // siblings to be set up when it is enabled.
  for (size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      if (!object->active_in_hierarchy_) return;
    }
  }
  for (size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    if (c->enabled_ && !c->destroy_queued_) EnableComponent(c);
    if (!object->active_in_hierarchy_) return;
  }
}

void Engine::OnBecameInactive(GameObject* object) {
  for (size_t i = 0; i < object->components_.size(); ++i) {
    Component* c = object->components_[i].get();
    DisableComponent(c);
    if (!object->active_in_hierarchy_) SetMayRun(c, false);  // unless OnDisable reactivated it
  }
}

// The flag makes OnEnable and OnDisable alternate, and it is set before the hook so that a nested
// call returns at the top. The component is queued for Start once: neither a started nor an
// already queued one is added again.
void Engine::EnableComponent(Component* c) {
  if (c->on_enable_called_) return;
  c->on_enable_called_ = true;
  if (!c->started_ && !c->start_queued_) {
    c->start_queued_ = true;
    start_queue_.push_back(c);
  }
  c->OnEnable();
}

void Engine::DisableComponent(Component* c) {
  if (!c->on_enable_called_) return;
  c->on_enable_called_ = false;
  StopRoutines(c);
  c->OnDisable();
}

// Works in two passes: the whole tree of objects is copied first, then the components. A field can
// therefore refer to an object that comes later in the tree and still be pointed at its copy.
// Nothing wakes until the final Activate, when all fields are set.
GameObject* Engine::Instantiate(GameObject* original, GameObject* parent) {
  if (!original) return nullptr;
  // Copy the tree structure first so references inside it can be remapped.
  std::unordered_map<const GameObject*, GameObject*> map;
  std::vector<std::pair<GameObject*, GameObject*>> order;  // (source, copy)
  std::function<GameObject*(GameObject*, GameObject*, Scene*)> copy_tree =
      [&](GameObject* src, GameObject* dst_parent, Scene* scene) {
        GameObject* dst = CreateDetached(src->name_, scene, dst_parent);
        dst->layer_ = src->layer_;
        dst->active_self_ = src->active_self_;
        dst->transform_.local_position_ = src->transform_.local_position_;
        dst->transform_.local_rotation_ = src->transform_.local_rotation_;
        dst->transform_.local_scale_ = src->transform_.local_scale_;
        map[src] = dst;
        order.emplace_back(src, dst);
        for (Transform* c : src->transform_.children_) copy_tree(c->game_object(), dst, nullptr);
        return dst;
      };
  Scene* scene = parent ? parent->scene_ : nullptr;
  GameObject* root = copy_tree(original, parent, scene);
  // A copy without a parent becomes a root, so it takes the original's world placement. An
  // original at local (1, 0, 0) below an unrotated, unscaled parent at (10, 0, 0) gives a root at
  // (11, 0, 0).
  if (!parent) {
    root->transform_.local_position_ = original->transform_.position();
    root->transform_.local_rotation_ = original->transform_.rotation();
    root->transform_.local_scale_ = original->transform_.lossy_scale();
  }
  root->transform_.ForceDirty();

  class CloneContext : public ResolveContext {
   public:
    explicit CloneContext(std::unordered_map<const GameObject*, GameObject*>& m) : map_(m) {}
    GameObject* ResolveObject(const Value& ref, std::string& error) override {
      if (!ref.is_object()) {
        error = "an object reference";
        return nullptr;
      }
      auto it = map_.find(ref.as_object());
      // References to objects inside the copied tree move to their copies; those to objects
      // outside it keep pointing at the same object.
      return it != map_.end() ? it->second : ref.as_object();
    }

   private:
    std::unordered_map<const GameObject*, GameObject*>& map_;
  } ctx(map);

  for (auto& [src, dst] : order) {
    for (const auto& sc : src->components_) {
      const ComponentType& type = sc->type();
      std::unique_ptr<Component> c = type.Create();
      for (const FieldInfo& f : type.fields()) {
        std::string expected;
        // The result is ignored, so a field that cannot be assigned does not stop the clone.
        f.assign(*c, f.get(*sc), ctx, expected);
      }
      c->enabled_ = sc->enabled_;
      Component* raw = c.get();
      raw->owner_ = dst;
      raw->type_ = &type;
      raw->identity_ = identities_.Acquire();
      JoinTypeList(raw);
      dst->components_.push_back(std::move(c));
      JoinHookLists(raw);  // Awake waits for the activation below
    }
  }
  Activate(root);
  return root;
}

void Engine::Destroy(GameObject* object) {
  if (!object || object->destroy_queued_) return;
  QueueSubtree(object);
}

void Engine::QueueSubtree(GameObject* object) {
  // A child already queued had its own subtree queued with it.
  if (object->destroy_queued_) return;
  // Every object of the subtree is queued on its own, so a child moved out of it before the
  // end of the frame still goes (its references already read null).
  object->destroy_queued_ = true;
  destroy_objects_.push_back(object);
  RetireIdentities(object);
  for (Transform* child : object->transform_.children_) QueueSubtree(child->game_object());
}

// Retiring ends references now, while the memory lives on; FreeObject gives the identity back with
// Release when the object goes.
void Engine::RetireIdentities(GameObject* object) {
  identities_.Retire(object->identity_);
  for (const auto& c : object->components_) identities_.Retire(c->identity_);
}

void Engine::Destroy(GameObject* object, float delay) {
  if (!object || object->destroy_queued_) return;
  // Written as a negation so that a NaN delay also destroys at once instead of leaving an entry
  // that never falls due.
  if (!(delay > 0)) return Destroy(object);
  timed_destroys_.push_back({object, time_.time() + delay});
}

void Engine::RunTimedDestroys() {
  if (timed_destroys_.empty()) return;
  const double now = time_.time();
  // Destroy runs no hooks and leaves timed_destroys_ alone, which is what allows calling it from
  // inside this erase. An entry made at time 10 with a delay of 2.5 falls due at 12.5.
  std::erase_if(timed_destroys_, [this, now](const TimedDestroy& t) {
    if (!t.object) return true;  // gone before its time
    if (t.due > now) return false;
    Destroy(t.object.get());
    return true;
  });
}

// The component stays in its object and lists until ProcessDestroyQueue, though its identity is
// retired at once. The flag makes a second call do nothing.
void Engine::Destroy(Component* component) {
  if (!component || component->destroy_queued_) return;
  component->destroy_queued_ = true;
  identities_.Retire(component->identity_);
  destroy_components_.push_back(component);
}

void Engine::RemoveRoot(GameObject* object) {
  if (!object->scene_) return;
  auto& roots = object->scene_->roots_;
  roots.erase(std::remove(roots.begin(), roots.end(), object), roots.end());
}

void Engine::AddRoot(GameObject* object) { object->scene_->roots_.push_back(object); }

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // A scene holds whole trees by their roots, so naming a child moves its entire tree to the
  // persistent scene.
  GameObject* root = object->transform_.root()->game_object();
  if (root->scene_ == persistent_) return;
  RemoveRoot(root);
  std::function<void(GameObject*)> set_scene = [&](GameObject* o) {
    o->scene_ = persistent_;
    for (Transform* c : o->transform_.children_) set_scene(c->game_object());
  };
  set_scene(root);
  AddRoot(root);
}

// Clears the places where the engine could still reach the component by pointer. List entries are
// emptied, not erased, so that other components' slots_ stay correct; ProcessDestroyQueue closes
// the gaps later. An emptied entry has may_run false, which is why the frame loops can use the
// pointer without a null test.
void Engine::ForgetComponent(Component* c) {
  for (int id = 0; id < 3; ++id) {
    if (c->slots_[id] < 0) continue;
    HookList(id)[c->slots_[id]] = {nullptr, false};
    c->slots_[id] = -1;
    lists_dirty_ = true;
  }
  std::replace(start_queue_.begin(), start_queue_.end(), c, static_cast<Component*>(nullptr));
  const Ref<Component> ref(c);
  std::erase_if(invokes_, [&ref](const InvokeEntry& e) { return e.target == ref; });
  StopRoutines(c);
}

void Engine::MarkSubtreeQueued(GameObject* object) {
  object->destroy_queued_ = true;
  RetireIdentities(object);  // children attached after the Destroy call
  for (Transform* child : object->transform_.children_) MarkSubtreeQueued(child->game_object());
}

// Takes children before their parent, and within one object runs OnDisable, then OnDestroy, before
// anything is unlinked or freed, so hooks still see the object in its tree. The child list is
// copied because each child removes itself from it.
void Engine::DestroyNow(GameObject* object) {
  // Mark first, so hooks that destroy parts of this tree do not queue them twice.
  MarkSubtreeQueued(object);
  for (Transform* child : std::vector<Transform*>(object->transform_.children_))
    DestroyNow(child->game_object());
  if (object->active_in_hierarchy_) {
    // Cleared before the hooks, so is_active_and_enabled() reads false inside OnDisable and a
    // routine started there is refused.
    object->active_in_hierarchy_ = false;
    OnBecameInactive(object);
  }
  for (auto& c : object->components_)
    if (c->awoken_) c->OnDestroy();
  for (auto& c : object->components_) ForgetComponent(c.get());
  if (Transform* p = object->transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &object->transform_), sib.end());
    object->transform_.parent_ = nullptr;
  } else {
    RemoveRoot(object);
  }
  FreeObject(object);
}

void Engine::FreeObject(GameObject* object) {
  for (auto& c : object->components_) {
    LeaveTypeList(c.get());
    identities_.Release(c->identity_);
  }
  identities_.Release(object->identity_);
  // Swap-remove from the object list.
  size_t i = object->index_;
  // The last object fills the gap: freeing A from [A, B, C] leaves [C, B], with C's index_ set to
  // 0. For the last object itself this is a harmless self-assignment.
  objects_[i] = objects_.back();
  objects_[i]->index_ = i;
  objects_.pop_back();
  delete object;
}

void Engine::ProcessDestroyQueue() {
  // Destroying may queue more (OnDestroy hooks); loop until quiet.
  while (!destroy_objects_.empty() || !destroy_components_.empty()) {
    // Each queue is swapped into a local list, so hooks can queue more while it is being walked;
    // the outer loop picks those up.
    std::vector<Component*> comps;
    comps.swap(destroy_components_);
    for (Component* c : comps) {
      GameObject* owner = c->owner_;
      if (owner->destroy_queued_) continue;  // goes with its object
      DisableComponent(c);
      if (c->awoken_) c->OnDestroy();
      ForgetComponent(c);
      LeaveTypeList(c);
      identities_.Release(c->identity_);
      // Deletes the component, so every use of c has to come before this.
      std::erase_if(owner->components_, [c](const auto& p) { return p.get() == c; });
    }
    std::vector<GameObject*> objs;
    objs.swap(destroy_objects_);
    // Children of a queued parent go with it; destroy only the topmost queued objects.
    std::vector<GameObject*> tops;
    // If A and its child B are both queued, only A is kept, because DestroyNow(A) frees B as well.
    // The choice is finished before anything is freed, so the walk up the parents meets only live
    // objects.
    for (GameObject* o : objs) {
      bool ancestor_queued = false;
      for (Transform* p = o->transform_.parent_; p; p = p->parent_)
        if (p->game_object()->destroy_queued_) ancestor_queued = true;
      if (!ancestor_queued) tops.push_back(o);
    }
    for (GameObject* o : tops) DestroyNow(o);
  }
  if (lists_dirty_) {
    for (int id = 0; id < 3; ++id) {
      std::vector<HookEntry>& list = HookList(id);
      // Closes the gaps in place and keeps the order: [A, empty, C] becomes [A, C], and C's slot
      // goes from 2 to 1. This is done here because no frame loop is walking the lists at the end
      // of a frame.
      size_t w = 0;
      for (size_t r = 0; r < list.size(); ++r)
        if (list[r].component) {
          list[r].component->slots_[id] = static_cast<int>(w);
          list[w++] = list[r];
        }
      list.resize(w);
    }
    std::erase(start_queue_, nullptr);
    lists_dirty_ = false;
  }
}

// ---- Lookup ----------------------------------------------------------------------------

void Engine::JoinTypeList(Component* c) {
  // The type id is the index into live_by_type_, so each inner list holds components of exactly
  // one registered type.
  c->type_id_ = c->type_->id();
  if (live_by_type_.size() <= c->type_id_) live_by_type_.resize(c->type_id_ + 1);
  std::vector<Component*>& list = live_by_type_[c->type_id_];
  c->type_slot_ = static_cast<int>(list.size());
  list.push_back(c);
}

void Engine::LeaveTypeList(Component* c) {
  if (c->type_slot_ < 0) return;
  std::vector<Component*>& list = live_by_type_[c->type_id_];
  ENGINE_ASSERT(list[c->type_slot_] == c, "a component out of place in the lists by type");
  list[c->type_slot_] = list.back();
  list[c->type_slot_]->type_slot_ = c->type_slot_;
  list.pop_back();
  // Must follow the swap: when c is the last entry, the swap writes c's own slot again.
  c->type_slot_ = -1;
}

bool Engine::Findable(const GameObject* o, bool include_inactive) {
  return o->live_ && !o->destroy_queued_ && (include_inactive || o->active_in_hierarchy_);
}

namespace {

// The order a walk over every object would meet them: by the object's place in the engine's
// list, then by place among the object's components.
size_t PlaceOnObject(const Component* c) {
  const auto& comps = c->game_object()->components();
  for (size_t i = 0; i < comps.size(); ++i)
    if (comps[i].get() == c) return i;
  return comps.size();
}

}  // namespace

// Sorts by the object's place in objects_, then by place on the object. The lists by type cannot
// give this order themselves, because removal swaps their entries around.
bool Engine::WalkOrder(const Component* a, const Component* b) {
  if (a->owner_ != b->owner_) return a->owner_->index_ < b->owner_->index_;
  return PlaceOnObject(a) < PlaceOnObject(b);
}

Component* Engine::FindFirstOfType(bool (*is_a)(const Component&), bool include_inactive) const {
  Component* best = nullptr;
  for (const std::vector<Component*>& list : live_by_type_) {
    // All entries of a list share one type, so testing the first answers for the whole list.
    if (list.empty() || !is_a(*list.front())) continue;
    for (Component* c : list)
      if (Findable(c->owner_, include_inactive) && (!best || WalkOrder(c, best))) best = c;
  }
  return best;
}

void Engine::FindAllOfType(bool (*is_a)(const Component&), bool include_inactive,
                           std::vector<Component*>& out) const {
  for (const std::vector<Component*>& list : live_by_type_) {
    if (list.empty() || !is_a(*list.front())) continue;
    for (Component* c : list)
      if (Findable(c->owner_, include_inactive)) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), &Engine::WalkOrder);
}

// A leading slash ties the first name to a root; otherwise it may match at any depth.
// "/Canvas/Panel/Ok" splits into first = "Canvas" and rest = "Panel/Ok". If the rest cannot be
// followed from one match, the search goes on to the next. Inactive objects hide their whole
// subtree.
GameObject* Engine::Find(std::string_view name) const {
  bool anchored = !name.empty() && name[0] == '/';
  if (anchored) name.remove_prefix(1);
  size_t slash = name.find('/');
  std::string_view first = name.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  // Follows `rest` through active children only.
  auto descend = [](GameObject* o, std::string_view path) -> GameObject* {
    // At each level the first active child with the right name is taken, with no return to a later
    // sibling of the same name.
    while (!path.empty()) {
      size_t cut = path.find('/');
      std::string_view part = path.substr(0, cut);
      path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
      GameObject* next = nullptr;
      for (Transform* c : o->transform_.children_)
        if (c->game_object()->active_in_hierarchy_ && c->game_object()->name_ == part) {
          next = c->game_object();
          break;
        }
      if (!next) return nullptr;
      o = next;
    }
    return o;
  };
  // Walk scenes and hierarchies in order so the first match is stable run to run.
  std::function<GameObject*(GameObject*, bool)> walk = [&](GameObject* o,
                                                           bool is_root) -> GameObject* {
    if (!o->active_in_hierarchy_) return nullptr;  // queued for destruction still counts
    if (o->name_ == first && (is_root || !anchored))
      if (GameObject* hit = descend(o, rest)) return hit;
    if (anchored) return nullptr;
    for (Transform* c : o->transform_.children_)
      if (GameObject* hit = walk(c->game_object(), false)) return hit;
    return nullptr;
  };
  for (const auto& s : scene_storage_)
    for (GameObject* root : s->roots_)
      if (GameObject* hit = walk(root, true)) return hit;
  return nullptr;
}

// Unlike Find, this makes no activity test of its own and matches the first name against roots
// only.
GameObject* Engine::FindPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (const auto& s : scene_storage_)
    for (GameObject* root : s->roots_) {
      if (root->name_ != first) continue;
      if (Transform* t = root->transform_.Find(rest)) return t->game_object();
    }
  return nullptr;
}

// ---- Messages --------------------------------------------------------------------------

int Engine::SendMessage(GameObject* target, std::string_view message, const Value& arg) {
  if (!target) return 0;
  // Snapshot: a handler may add or remove components of the same object.
  Component* snapshot[16];
  std::vector<Component*> overflow;
  Component** comps = snapshot;
  size_t n = target->components_.size();
  // Up to 16 components fit in the stack array, which avoids an allocation per message. The copied
  // pointers stay valid while handlers run, as Destroy only queues.
  if (n > 16) {
    overflow.resize(n);
    comps = overflow.data();
  }
  for (size_t i = 0; i < n; ++i) comps[i] = target->components_[i].get();
  int delivered = 0;
  for (size_t i = 0; i < n; ++i) {
    Component* c = comps[i];
    if (const OperationInfo* op = c->type_->FindOperation(message)) {
      // A component without the operation is passed over silently; one that has it but refuses the
      // argument is logged and not counted.
      if (op->invoke(*c, arg)) {
        ++delivered;
      } else {
        log::Error("message \"" + std::string(message) + "\" to " + target->name_ + ": " +
                   c->type_->name() + "." + op->name + " takes " + ArgKindName(op->arg) +
                   ", got " + Value::KindName(arg.kind()));
      }
    }
  }
  return delivered;
}

int Engine::SendMessageTo(std::string_view object_name, std::string_view message,
                          const Value& arg) {
  return SendMessage(Find(object_name), message, arg);
}

bool Engine::Call(Component& component, std::string_view operation, const Value& arg) {
  const OperationInfo* op = component.type_->FindOperation(operation);
  return op && op->invoke(component, arg);
}

// ---- Delayed calls ---------------------------------------------------------------------

void Engine::Invoke(Component& c, std::string_view operation, float delay, float rate) {
  const OperationInfo* op = c.type_->FindOperation(operation);
  if (!op) {
    log::Error("Invoke: " + c.type_->name() + " has no operation \"" + std::string(operation) +
               "\"");
    return;
  }
  // A negative delay counts as 0. The sequence number settles the order of calls that fall due at
  // the same time.
  invokes_.push_back({&c, op, time_.time() + std::max(0.0f, delay), rate, invoke_seq_++});
}

void Engine::CancelInvoke(const Component& c, std::string_view operation) {
  std::erase_if(invokes_, [&](const InvokeEntry& e) {
    return e.target.get() == &c && (operation.empty() || e.op->name == operation);
  });
}

bool Engine::IsInvoking(const Component& c, std::string_view operation) const {
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const InvokeEntry& e) {
    return e.target.get() == &c && (operation.empty() || e.op->name == operation);
  });
}

void Engine::RunInvokes() {
  if (invokes_.empty()) return;
  const double now = time_.time_;
  // Run due calls in order of due time, then of scheduling; calls scheduled by a call that
  // are already due run in this same pass.
  for (;;) {
    // The search starts over after each call, because the operation may have added or cancelled
    // entries.
    auto best = invokes_.end();
    for (auto it = invokes_.begin(); it != invokes_.end(); ++it)
      if (it->due <= now && (best == invokes_.end() || it->due < best->due ||
                             (it->due == best->due && it->seq < best->seq)))
        best = it;
    if (best == invokes_.end()) return;
    // Copied, since the operation may change invokes_ and leave `best` dangling.
    InvokeEntry e = *best;
    Component* target = e.target.get();
    if (!target) {  // destroyed earlier in this frame: no call, and none again
      invokes_.erase(best);
      continue;
    }
    if (e.rate > 0) {
      // Moves on from the due time, not from now, so late frames cause no drift and missed calls
      // are made up. With due 1.0, rate 0.5 and now 2.1, calls run for 1.0, 1.5 and 2.0, and the
      // next is due at 2.5. Doing this before the call lets the operation cancel its own
      // repetition.
      best->due += e.rate;
      best->seq = invoke_seq_++;
    } else {
      invokes_.erase(best);
    }
    e.op->invoke(*target, Value());
  }
}

// ---- Routines --------------------------------------------------------------------------

void Engine::ScheduleRoutine(RoutineEntry& entry) {
  const WaitRequest& w = entry.routine.wait();
  // The kind fixes the clock that `due` is measured on, and RunRoutines must compare with the same
  // one. Waiting 3 frames at frame 100 gives 103; a wait of kind kNone gives 101.
  entry.kind = w.kind;
  switch (w.kind) {
    case WaitKind::kGameSeconds: entry.due = time_.time_ + w.amount; break;
    case WaitKind::kRealSeconds: entry.due = time_.real_time_ + w.amount; break;
    case WaitKind::kFrames: entry.due = static_cast<double>(time_.frame_count_) + w.amount; break;
    case WaitKind::kNone: entry.due = static_cast<double>(time_.frame_count_) + 1; break;
  }
}

void Engine::StartRoutine(Component* owner, Routine routine) {
  if (!routine.valid()) return;
  if (owner && !owner->is_active_and_enabled()) return;  // as a disabled owner cannot run it
  RoutineEntry entry{owner, owner, std::move(routine), 0, WaitKind::kNone};
  entry.routine.Resume();  // runs to its first wait at once
  if (entry.routine.done()) return;
  // While RunRoutines is looping, the entry goes to new_routines_, because growing routines_ would
  // invalidate the entry being run. It joins the main list after the loop and is first checked in
  // the next frame.
  ScheduleRoutine(entry);
  (running_routines_ ? new_routines_ : routines_).push_back(std::move(entry));
}

void Engine::StopRoutines(const Component* owner) {
  auto match = [owner](const RoutineEntry& e) { return e.owner == owner; };
  if (running_routines_) {
    // Mark instead of erasing under the running loop.
    for (RoutineEntry& e : routines_)
      if (e.owner == owner) e.routine = Routine();
  } else {
    std::erase_if(routines_, match);
  }
  std::erase_if(new_routines_, match);
}

void Engine::RunRoutines() {
  running_routines_ = true;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& e = routines_[i];
    if (e.routine.done()) continue;
    if (e.owner && !e.owner_ref) {  // owner destroyed earlier in this frame
      e.routine = Routine();
      continue;
    }
    double now = e.kind == WaitKind::kRealSeconds ? time_.real_time_
                 : e.kind == WaitKind::kGameSeconds
                     ? time_.time_
                     : static_cast<double>(time_.frame_count_);
    // A routine is resumed at most once per frame, however far past its due time it is.
    if (now < e.due) continue;
    e.routine.Resume();
    if (!routines_[i].routine.done()) ScheduleRoutine(routines_[i]);
  }
  running_routines_ = false;
  std::erase_if(routines_, [](const RoutineEntry& e) { return e.routine.done(); });
  for (RoutineEntry& e : new_routines_) routines_.push_back(std::move(e));
  new_routines_.clear();
}

// ---- Frame -----------------------------------------------------------------------------

void Engine::RunStarts() {
  // Start may enable or create components that append to the queue; the index loop reaches them in
  // the same pass.
  for (size_t i = 0; i < start_queue_.size(); ++i) {
    Component* c = start_queue_[i];
    if (!c) continue;
    start_queue_[i] = nullptr;
    c->start_queued_ = false;
    // A component that is not ready is dropped here, not kept. Its start_queued_ flag is already
    // clear, so EnableComponent queues it again the next time it is enabled.
    if (c->destroy_queued_ || c->owner_->destroy_queued_ || !c->is_active_and_enabled() ||
        c->started_)
      continue;
    c->started_ = true;
    c->Start();
  }
  start_queue_.clear();
}

// Reaches inactive objects and disabled components as well, unlike the frame hooks. The index
// loops allow a hook to create objects.
void Engine::SetFocus(bool has_focus) {
  has_focus_ = has_focus;
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i];
    if (!o->live_) continue;
    for (size_t k = 0; k < o->components_.size(); ++k)
      o->components_[k]->OnApplicationFocus(has_focus);
  }
  for (EngineSystem* s : systems_) s->OnFocus(*this, has_focus);
}

void Engine::Post(std::function<void()> work) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(work));
}

void Engine::RunPosted() {
  // The work is taken out under the lock and run without it, so a task may call Post without
  // blocking on the mutex; what it posts runs at the next frame.
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(posted_mutex_);
    work.swap(posted_);
  }
  for (auto& w : work) w();
}

void Engine::RequestQuit(int exit_code) {
  quit_requested_ = true;
  // A later request with 0 does not hide a failure: 3 followed by 0 leaves 3.
  if (exit_code != 0) exit_code_ = exit_code;
}

void Engine::Frame(double real_dt) {
  if (real_dt < 0) real_dt = 0;
  time_.real_time_ += real_dt;
  // Real time takes the full step, while the game step is capped, so a long stall cannot demand an
  // unbounded number of fixed steps.
  time_.unscaled_delta_time_ = static_cast<float>(std::min(real_dt, double(kMaxFrameStep)));
  time_.delta_time_ = time_.unscaled_delta_time_ * time_.time_scale_;
  ++time_.frame_count_;

  RunPosted();
  scenes_.Poll();
  for (EngineSystem* s : systems_) s->BeginFrame(*this);

  time_.accumulator_ += time_.delta_time_;
  // Absorbs rounding, so a sum that falls just short of a step still counts as one. With a step of
  // 0.02, an accumulator of 0.05 runs two steps and carries 0.01 into the next frame.
  constexpr double kEpsilon = 1e-7;
  while (time_.accumulator_ + kEpsilon >= kFixedStep) {
    time_.in_fixed_step_ = true;
    RunStarts();
    // The size is taken once, so components attached by a hook wait for the next pass. Entries are
    // read by index because attaching may reallocate the list.
    for (size_t i = 0, n = fixed_list_.size(); i < n; ++i) {
      if (!fixed_list_[i].may_run) continue;
      Component* c = fixed_list_[i].component;
      if (c->started_ && c->enabled_ && c->owner_->active_in_hierarchy_) c->FixedUpdate();
    }
    for (EngineSystem* s : systems_) s->FixedStep(*this, kFixedStep);
    time_.fixed_time_ += kFixedStep;
    time_.accumulator_ -= kFixedStep;
    time_.in_fixed_step_ = false;
  }
  // Advanced after the fixed steps, so FixedUpdate still sees the game time of the previous frame.
  time_.time_ += time_.delta_time_;

  // Needed again here, since a frame may have had no fixed step and fixed updates may have enabled
  // more components.
  RunStarts();
  for (size_t i = 0, n = update_list_.size(); i < n; ++i) {
    if (!update_list_[i].may_run) continue;
    Component* c = update_list_[i].component;
    if (c->started_ && c->enabled_ && c->owner_->active_in_hierarchy_) c->Update();
  }
  RunInvokes();
  RunTimedDestroys();
  RunRoutines();
  for (size_t i = 0, n = late_list_.size(); i < n; ++i) {
    if (!late_list_[i].may_run) continue;
    Component* c = late_list_[i].component;
    if (c->started_ && c->enabled_ && c->owner_->active_in_hierarchy_) c->LateUpdate();
  }
  for (EngineSystem* s : systems_) s->EndFrame(*this);
  // Runs last, when no loop over objects or components is open and memory can be freed.
  ProcessDestroyQueue();
}

}  // namespace engine
