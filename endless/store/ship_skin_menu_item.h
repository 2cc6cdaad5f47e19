// ShipSkinMenuItem: a store entry for a ship skin; the active skin reads "ACTIVE".
#pragma once

#include "endless/store/shop_menu_item.h"
#include "engine/core/ref.h"

namespace endless {

class ShipSkin;

class ShipSkinMenuItem : public ShopMenuItem {
  ENGINE_COMPONENT(ShipSkinMenuItem)
 public:
  engine::Ref<ShipSkin> skin;  // the entry's item when it is a ShipSkin
  ShipSkin* ship_skin() const { return skin.get(); }

  // As an entry, then "ACTIVE" in place of the status when this owned skin is the active one.
  void UpdateStatus() override;
  void Awake() override;
};

}  // namespace endless
