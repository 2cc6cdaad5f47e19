/*
 * Lists the assets of one kind that a scene's settings name in strings such as "texture:grass".
 * AssetNames walks the roots, and the two Collect overloads go down through child objects and
 * through nested lists and maps, adding to one shared list in the order of first sight.
 */
#include "engine/scene_format/scene_assets.h"

#include <algorithm>

namespace engine::scene_format {
namespace {

void Collect(const Value& value, const std::string& prefix, std::vector<std::string>& out) {
  if (value.is_string()) {
    const std::string& s = value.as_string();
    // Strictly longer than the prefix, so a bare "texture:" adds no empty name.
    if (s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0) {
      std::string name = s.substr(prefix.size());
      if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
  } else if (value.is_list()) {
    for (const Value& v : value.as_list()) Collect(v, prefix, out);
  } else if (value.is_map()) {
    // Only the values are searched; a map key that looks like an asset is passed over.
    for (const auto& [key, v] : value.as_map()) Collect(v, prefix, out);
  }
}

void Collect(const ObjectData& object, const std::string& prefix, std::vector<std::string>& out) {
  for (const ComponentData& c : object.components)
    for (const SettingData& s : c.settings) Collect(s.value, prefix, out);
  for (const ObjectData& child : object.children) Collect(child, prefix, out);
}

}  // namespace

std::vector<std::string> AssetNames(const SceneData& scene, std::string_view kind) {
  const std::string prefix = std::string(kind) + ":";
  std::vector<std::string> names;
  for (const ObjectData& root : scene.roots) Collect(root, prefix, names);
  return names;
}

}  // namespace engine::scene_format
