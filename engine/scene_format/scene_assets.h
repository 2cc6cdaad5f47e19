// Scene assets: the "kind:NAME" assets a parsed scene refers to, so they can be loaded ahead
// of its build (see SceneLibrary::PrefetchOnParse).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_format/scene_data.h"

namespace engine::scene_format {

// The distinct NAMEs of every "`kind`:NAME" string among the scene's settings (lists and maps
// included), in file order.
std::vector<std::string> AssetNames(const SceneData& scene, std::string_view kind);

}  // namespace engine::scene_format
