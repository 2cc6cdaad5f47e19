// Scene parser: JSON text of a scene or prefab file to SceneData (see docs/scene-format.md).
//
// Checks everything that needs no objects: JSON syntax, the shape of every entry, unknown
// keys, component types and setting names (against the Registry), and prefab instances,
// which are expanded (copied in, overrides merged) through a PrefabSource. Setting values
// are type-checked by the builder, which also resolves references.
// Runs on any thread; the Registry must be complete before the first parse.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene_format/scene_data.h"

namespace engine::scene_format {

// A parsed prefab file (opaque; expanded anew for every instance).
struct PrefabFile;

// Prefab files by name ("trucks/hauler"); nullptr plus `error` when unknown or broken.
using PrefabSource =
    std::function<std::shared_ptr<const PrefabFile>(const std::string& name, LoadError& error)>;

// Parses a scene file's text; `file` names it in errors.
std::optional<SceneData> ParseScene(const std::string& text, const std::string& file,
                                    const PrefabSource& prefabs, LoadError& error);

// Checks a prefab file's JSON syntax and top-level shape (one object).
std::shared_ptr<const PrefabFile> ParsePrefabFile(const std::string& text, const std::string& file,
                                                  LoadError& error);

// Expands a prefab into a fresh instance tree with scope number `next_scope`; nested
// instances take the following numbers and `next_scope` ends past all of them.
bool ExpandPrefab(const PrefabFile& prefab, const PrefabSource& prefabs, int& next_scope,
                  ObjectData& out, LoadError& error);

}  // namespace engine::scene_format
