#include "endless/store/ship_skin_menu_item.h"

#include "endless/store/ship_skin.h"
#include "engine/ui/graphic.h"

void ShipSkinMenuItem::Reflect(engine::TypeBuilder<ShipSkinMenuItem>& t) {
  ReflectBase(t);
  t.Property("skin", &ShipSkinMenuItem::skin);
}

void ShipSkinMenuItem::Awake() {
  ShopMenuItem::Awake();
  skin = dynamic_cast<ShipSkin*>(item);
}

void ShipSkinMenuItem::UpdateStatus() {
  ShopMenuItem::UpdateStatus();
  // Only an owned skin can be worn, so only an owned skin reads "ACTIVE".
  if (skin && statusText && skin->IsActiveSkin() && skin->IsOwned()) statusText->text = "ACTIVE";
}
