/*
 * Turns plain scene data into engine objects in two passes. Create walks a tree depth first, makes
 * detached objects with their components and queues each component beside its data; AssignAll then
 * runs through the queue and writes the settings, with the Builder itself resolving object paths
 * and assets. Both passes share a table from prefab instance number to root object, filled by the
 * first and read by the second. All roots must therefore be created before AssignAll is called.
 */
#include "engine/scene_format/scene_builder.h"

#include <unordered_map>

#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace engine::scene_format {
namespace {

// `data` points into the caller's ObjectData, so that tree must stay unmoved until AssignAll is
// done.
struct PendingComponent {
  Component* component;
  const ComponentData* data;
};

class Builder : public ResolveContext {
 public:
  Builder(Engine& engine, int scope_count) : engine_(engine), scope_roots_(scope_count, nullptr) {}

  std::vector<GameObject*> built_roots;
  const std::vector<GameObject*>* scene_roots = nullptr;  // for scene-scope references
  int current_scope = kSceneScope;

  GameObject* Create(const ObjectData& d, Scene* scene, GameObject* parent) {
    GameObject* o = engine_.CreateDetached(d.name, scene, parent);
    o->set_layer(d.layer);
    o->SetActive(d.active);
    o->transform().set_local_position(d.position);
    o->transform().set_local_rotation(math::EulerDegrees(d.rotation));
    o->transform().set_local_scale(d.scale);
    // Plain objects carry -2 here (kSceneScope - 1) and fail the test; an instance root takes the
    // slot that ResolveObject later looks up.
    if (d.instance_scope >= 0 && d.instance_scope < static_cast<int>(scope_roots_.size()))
      scope_roots_[d.instance_scope] = o;
    for (const ComponentData& cd : d.components) {
      const ComponentType* type = Registry::Global().Find(cd.type);
      Component* c = o->AddComponent(*type);  // detached: no hook runs yet
      c->set_enabled(cd.enabled);
      pending_.push_back({c, &cd});
    }
    for (const ObjectData& child : d.children) Create(child, scene, o);
    return o;
  }

  bool AssignAll(LoadError& error) {
    for (const PendingComponent& p : pending_) {
      const ComponentType& type = p.component->type();
      for (const SettingData& s : p.data->settings) {
        const FieldInfo* field = type.FindField(s.key);
        std::string expected;
        // ResolveObject reads this during assign. It changes per setting, not per component: a
        // prefab's own value has the instance's scope, while an override from the scene has
        // kSceneScope.
        current_scope = s.scope;
        if (!field) {
          error = {s.file, s.pointer, "a setting of " + type.name()};
          return false;
        }
        if (!field->assign(*p.component, s.value, *this, expected)) {
          error = {s.file, s.pointer, expected + " for " + type.name() + "." + s.key};
          return false;
        }
      }
    }
    return true;
  }

  GameObject* ResolveObject(const Value& ref, std::string& error) override {
    if (ref.is_object()) return ref.as_object();
    if (!ref.is_string()) {
      error = "an object path";
      return nullptr;
    }
    const std::string& path = ref.as_string();
    if (current_scope >= 0) {
      GameObject* root = current_scope < static_cast<int>(scope_roots_.size())
                             ? scope_roots_[current_scope]
                             : nullptr;
      Transform* t = root ? root->transform().Find(path) : nullptr;
      if (!t) error = "a path inside the prefab (\"" + path + "\" does not resolve)";
      return t ? t->game_object() : nullptr;
    }
    // In scene scope the first part names a root: "truck/cab/door" gives "truck" and "cab/door",
    // and "truck" alone gives an empty rest. A root whose Find fails is passed over, so a later
    // root of the same name still gets its turn.
    size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    if (scene_roots)
      for (GameObject* r : *scene_roots)
        if (r->name() == first)
          if (Transform* t = r->transform().Find(rest)) return t->game_object();
    for (GameObject* r : built_roots)
      if (r->name() == first)
        if (Transform* t = r->transform().Find(rest)) return t->game_object();
    error = "a path to an object of the scene (\"" + path + "\" does not resolve)";
    return nullptr;
  }

  std::shared_ptr<void> ResolveAsset(std::string_view kind, std::string_view name,
                                     std::string& error) override {
    return Assets::Global().Get(kind, name, error);
  }

 private:
  Engine& engine_;
  std::vector<GameObject*> scope_roots_;
  std::vector<PendingComponent> pending_;
};

}  // namespace

bool BuildScene(Engine& engine, Scene& scene, const SceneData& data, LoadError& error,
                std::vector<GameObject*>& roots) {
  Builder b(engine, data.scope_count);
  for (const ObjectData& d : data.roots) b.built_roots.push_back(b.Create(d, &scene, nullptr));
  // Handed over before the settings are written, so that on failure the caller has the partial
  // trees to free.
  roots.insert(roots.end(), b.built_roots.begin(), b.built_roots.end());
  return b.AssignAll(error);
}

GameObject* BuildObject(Engine& engine, Scene* scene, GameObject* parent, const ObjectData& data,
                        int scope_count, LoadError& error) {
  Builder b(engine, scope_count);
  GameObject* root = b.Create(data, scene, parent);
  b.built_roots.push_back(root);
  if (!b.AssignAll(error)) {
    engine.Destroy(root);
    return nullptr;
  }
  return root;
}

}  // namespace engine::scene_format
