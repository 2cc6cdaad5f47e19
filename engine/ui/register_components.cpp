/*
 * Puts the UI layer's component types, SceneLoader included, into the global registry, then has
 * the shapes code add the built-in sprites and the asset kind that finds sprites by name.
 */
#include "engine/ui/register_components.h"

#include "engine/core/registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scene_loader.h"
#include "engine/ui/selectable.h"
#include "engine/ui/shapes.h"

namespace engine::ui {

void RegisterComponents() {
  Registry& r = Registry::Global();
  r.Add<Canvas>();
  r.Add<CanvasGroup>();
  r.Add<RectTransform>();
  r.Add<ImageGraphic>();
  r.Add<Text>();
  r.Add<Button>();
  r.Add<Toggle>();
  r.Add<Slider>();
  r.Add<SceneLoader>();
  RegisterSpriteAssets();
}

}  // namespace engine::ui
