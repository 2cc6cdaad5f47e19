#include "endless/store/ship_skin_menu_item.h"

#include "endless/store/ship_skin.h"
#include "engine/ui/graphic.h"

namespace endless {

void ShipSkinMenuItem::Reflect(engine::TypeBuilder<ShipSkinMenuItem>& t) {
  ReflectBase(t);
  t.Property("skin", &ShipSkinMenuItem::ship_skin);
}

void ShipSkinMenuItem::Awake() {
  ShopMenuItem::Awake();
  skin = dynamic_cast<ShipSkin*>(item.get());
}

void ShipSkinMenuItem::UpdateStatus() {
  ShopMenuItem::UpdateStatus();
  // Only an owned skin can be worn, so only an owned skin reads "ACTIVE".
  ShipSkin* own = skin.get();
  engine::ui::Text* status = statusText.get();
  if (own && status && own->IsActiveSkin() && own->IsOwned()) status->text = "ACTIVE";
}

}  // namespace endless
