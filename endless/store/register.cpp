/*
 * Adds the store's component types to the engine's global registry. ShopItem is registered in its
 * own right, beside ShipSkin and CreditMultiplier, which derive from it.
 */
#include "endless/store/register.h"

#include "endless/store/credit_multiplier.h"
#include "endless/store/ship_skin.h"
#include "endless/store/ship_skin_menu_item.h"
#include "endless/store/shop_item.h"
#include "endless/store/shop_menu_item.h"
#include "endless/store/skin_preview.h"
#include "endless/store/store_menu.h"

namespace endless::store {

void RegisterComponents() {
  auto& registry = engine::Registry::Global();
  registry.Add<ShopItem>();
  registry.Add<ShipSkin>();
  registry.Add<CreditMultiplier>();
  registry.Add<ShopMenuItem>();
  registry.Add<ShipSkinMenuItem>();
  registry.Add<StoreMenu>();
  registry.Add<SkinPreview>();
}

}  // namespace endless::store
