// ShopItem: something the endless-run store sells; the base of ShipSkin and CreditMultiplier.
//
// The count of copies held lives in the preference store under `itemID` (two items with one
// itemID share it). Counts read through the store's defensive reader: a hostile saved value
// is repaired with one log line. A purchase takes the credits, adds the copy and activates
// the item as one group of the preference store, which reaches the disk whole or not at all. At
// every run start the game manager calls OnGameStarted on each item, which applies an owned item to
// the coming run and uses up a consumable copy. Main thread only.
#pragma once

#include <string>

#include "engine/core/registry.h"

namespace engine {
class PrefStore;
}

namespace endless {

class ShopItem : public engine::Component {
  ENGINE_COMPONENT(ShopItem)
 public:
  std::string itemID = "UniqueID";  // count key; must be unique among the items
  int cost = 1000;                  // price in credits
  int maxInventoryCount = 1;        // most copies held
  bool isConsumable = false;        // each run that applies it uses one copy
  bool ownByDefault = false;        // one free copy whenever the count is found at 0

  // The item was bought, or pressed in the store while its inventory is full.
  virtual void OnActivated() {}
  // Applies the item's effect to the coming run.
  virtual void Apply() {}

  // Copies held, within [0, maxInventoryCount].
  int Count() const;
  void SetCount(int count);
  bool IsOwned() const { return Count() > 0; }
  // The saved credits cover `cost`.
  bool CanAfford() const;
  bool IsInventoryFull() const { return Count() >= maxInventoryCount; }
  // Buys one copy when affordable and not full: credits, count and OnActivated's changes are
  // stored as one change. False, changing nothing, otherwise.
  bool TryPurchase();
  // Count back to 0 (the "ActiveSkin" choice is left as it is).
  void RemoveFromInventory();
  // Run start: grants the default copy, applies an owned item, uses up a consumable copy.
  void OnGameStarted();

  // Grants the default copy, so a fresh profile shows default items as owned.
  void Awake() override;

 protected:
  template <class T>
  static void ReflectBase(engine::TypeBuilder<T>& t) {
    t.Field("itemID", static_cast<std::string T::*>(&ShopItem::itemID));
    t.Field("cost", static_cast<int T::*>(&ShopItem::cost));
    t.Field("maxInventoryCount", static_cast<int T::*>(&ShopItem::maxInventoryCount));
    t.Field("isConsumable", static_cast<bool T::*>(&ShopItem::isConsumable));
    t.Field("ownByDefault", static_cast<bool T::*>(&ShopItem::ownByDefault));
    t.Operation("TryPurchase", static_cast<bool (T::*)()>(&ShopItem::TryPurchase));
    t.Operation("RemoveFromInventory", static_cast<void (T::*)()>(&ShopItem::RemoveFromInventory));
    t.Operation("OnGameStarted", static_cast<void (T::*)()>(&ShopItem::OnGameStarted));
    t.Property("Count", static_cast<int (T::*)() const>(&ShopItem::Count));
    t.Property("IsOwned", static_cast<bool (T::*)() const>(&ShopItem::IsOwned));
  }
  // Gives the free copy of a default item whose count is 0; true when it did.
  bool GrantDefaultCopy();
  engine::PrefStore& prefs() const;
};

}  // namespace endless
