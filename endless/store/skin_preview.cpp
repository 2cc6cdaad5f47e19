/*
 * Polls the store screen and the active skin preference each frame and brings the preview into
 * line with them. shown_ remembers the last choice handled, so a model is built only when the
 * choice changes, and quieted_ remembers which blur effects to restore at closing.
 */
#include "endless/store/skin_preview.h"

#include <vector>

#include "endless/store/ship_skin.h"
#include "endless/store/store_keys.h"
#include "endless/store/store_menu.h"
#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/components.h"

namespace endless {

void SkinPreview::Reflect(engine::TypeBuilder<SkinPreview>& t) {
  t.Field("storeMenu", &SkinPreview::storeMenu);
  t.Field("turnSpeed", &SkinPreview::turnSpeed);
  t.Property("shownSkin", &SkinPreview::shown_skin);
}

void SkinPreview::Update() {
  StoreMenu* store = storeMenu.get();
  const bool open = store && store->game_object()->active_in_hierarchy();
  if (!open) {
    if (!shown_.empty()) Show("");
    QuietBlur(false);
    return;
  }
  QuietBlur(true);
  const std::string active = engine::PrefStore::Of(engine()).GetString(kActiveSkinKey);
  if (active != shown_) Show(active);
  // Turns this object rather than the model under it, so the angle carries over when the skin
  // changes.
  transform()->Rotate({0, turnSpeed * engine().time().delta_time(), 0});
}

void SkinPreview::QuietBlur(bool quiet) {
  if (!quiet) {
    for (engine::Ref<engine::Component>& effect : quieted_)
      if (engine::Component* e = effect.get()) e->set_enabled(true);
    quieted_.clear();
    return;
  }
  // A filled list means the effects are already off. Only enabled ones are listed, so an effect
  // that was off before stays off afterwards.
  if (!quieted_.empty()) return;
  auto quiet_all = [this](auto effects) {
    for (engine::Component* e : effects)
      if (e->enabled()) {
        e->set_enabled(false);
        quieted_.push_back(e);
      }
  };
  quiet_all(engine().FindObjectsOfType<engine::render::BlurEffect>());
  quiet_all(engine().FindObjectsOfType<engine::render::MotionBlurEffect>());
}

void SkinPreview::Show(const std::string& skin_id) {
  engine().Destroy(model_.get());
  model_.reset();
  shown_.clear();
  if (skin_id.empty()) return;
  for (ShipSkin* skin : engine().FindObjectsOfType<ShipSkin>(true)) {
    if (skin->itemID != skin_id || !skin->IsOwned() || !skin->modelTemplate) continue;
    engine::GameObject* model =
        engine::scene_format::Instantiate(engine(), *skin->modelTemplate.get(), game_object());
    if (!model) return;
    model->transform().set_local_position({0, 0, 0});
    model->transform().set_local_rotation({1, 0, 0, 0});
    model_ = model;
    break;
  }
  // Recorded even when no owned skin matched, which avoids a new search each frame; a failed
  // instantiation returns earlier and is tried again.
  shown_ = skin_id;
}

}  // namespace endless
