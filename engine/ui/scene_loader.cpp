/*
 * Exposes two scene-loading operations by name and passes each on to the engine's scene manager:
 * LoadScene takes its default mode, while SwitchScene asks for kReplaceAll.
 */
#include "engine/ui/scene_loader.h"

#include "engine/core/log.h"

namespace engine::ui {

void SceneLoader::Reflect(TypeBuilder<SceneLoader>& t) {
  t.Operation("LoadScene", &SceneLoader::LoadScene);
  t.Operation("SwitchScene", &SceneLoader::SwitchScene);
}

void SceneLoader::LoadScene(const std::string& name) {
  log::Info("loading scene \"" + name + "\"");
  engine().scenes().LoadSceneAsync(name);
}

void SceneLoader::SwitchScene(const std::string& name) {
  log::Info("switching to scene \"" + name + "\"");
  engine().scenes().LoadSceneAsync(name, SceneManager::LoadMode::kReplaceAll);
}

}  // namespace engine::ui
