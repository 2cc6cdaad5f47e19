// Scene builder: SceneData to scene objects, on the main thread.
//
// Objects are created detached (no hook runs), then every setting is written through the
// Registry with its references resolved, so a setting may refer to an object defined later
// in the file. The caller makes the trees live (Engine::Activate) once everything built;
// on an error nothing is activated and the caller frees the partial trees.
#pragma once

#include <vector>

#include "engine/core/engine.h"
#include "engine/scene_format/scene_data.h"

namespace engine::scene_format {

// Builds every root of `data` into `scene`; the new roots are appended to `roots`.
bool BuildScene(Engine& engine, Scene& scene, const SceneData& data, LoadError& error,
                std::vector<GameObject*>& roots);

// Builds one expanded object tree (a prefab instance) under `parent` or, when null, as a
// root of `scene`. Returns the detached root, or nullptr with `error` (partial trees freed).
GameObject* BuildObject(Engine& engine, Scene* scene, GameObject* parent, const ObjectData& data,
                        int scope_count, LoadError& error);

}  // namespace engine::scene_format
