// ShopMenuItem: one entry of the store screen; it sells the item made from `itemTemplate`.
//
// When the entry wakes it creates its item (a top-level object of the entry's scene) and
// finds its children "StatusText", "CostText" (the caption beside the price), "CostNumber"
// and "DisabledOverlay". Its status follows the item: "OWNED"; or, with the price shown,
// "PURCHASE" when affordable, "NOT ENOUGH CREDITS" under the overlay when not. OnPressed is
// bound to the entry's button: it buys the item, or activates an item already held in full,
// then refreshes the whole store screen.
#pragma once

#include "engine/core/assets.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/scene_format/scene_library.h"

namespace engine::ui {
class Text;
}

namespace endless {

class ShopItem;

class ShopMenuItem : public engine::Component {
  ENGINE_COMPONENT(ShopMenuItem)
 public:
  static const engine::Color greenText;  // "PURCHASE"
  static const engine::Color blueText;   // "OWNED" and "ACTIVE"
  static const engine::Color redText;    // price and caption when not affordable
  static const engine::Color greyText;   // price and caption when affordable

  engine::AssetRef<engine::scene_format::PrefabAsset> itemTemplate;  // the item sold
  engine::Ref<ShopItem> item;                       // made from itemTemplate when the entry wakes
  engine::Ref<engine::ui::Text> statusText;         // "StatusText"
  engine::Ref<engine::ui::Text> costText;           // "CostText"
  engine::Ref<engine::ui::Text> costNumText;        // "CostNumber"
  engine::Ref<engine::GameObject> disabledOverlay;  // "DisabledOverlay"

  ShopItem* shop_item() const { return item.get(); }

  // Shows the item's state (see above).
  virtual void UpdateStatus();
  // Buys, or activates a full inventory; "ButtonPress" or "ButtonInvalid"; refreshes the store.
  void OnPressed();

  void Awake() override;
  void OnEnable() override { UpdateStatus(); }

 protected:
  template <class T>
  static void ReflectBase(engine::TypeBuilder<T>& t);
};

template <class T>
void ShopMenuItem::ReflectBase(engine::TypeBuilder<T>& t) {
  t.Field("itemTemplate", static_cast<engine::AssetRef<engine::scene_format::PrefabAsset> T::*>(
                              &ShopMenuItem::itemTemplate));
  t.Property("item", static_cast<ShopItem* (T::*)() const>(&ShopMenuItem::shop_item));
  t.Operation("OnPressed", static_cast<void (T::*)()>(&ShopMenuItem::OnPressed));
  t.Operation("UpdateStatus", static_cast<void (T::*)()>(&ShopMenuItem::UpdateStatus));
}

}  // namespace endless
