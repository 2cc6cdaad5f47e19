/*
 * Keeps the number of copies held in the preferences and changes it by purchase, default grant and
 * use at run start. Nothing is cached here, so each query reads the store again. A negative
 * maxInventoryCount counts as 0, and such an item cannot be bought.
 */
#include "endless/store/shop_item.h"

#include <algorithm>

#include "endless/game/keys.h"
#include "endless/store/saved_values.h"
#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"

namespace endless {

using endless::store::ReadCredits;
using endless::store::ReadSavedCount;

void ShopItem::Reflect(engine::TypeBuilder<ShopItem>& t) {
  ReflectBase(t);
}

engine::PrefStore& ShopItem::prefs() const {
  return engine::PrefStore::Of(game_object()->engine());
}

void ShopItem::Awake() {
  GrantDefaultCopy();
}

int ShopItem::Count() const {
  return ReadSavedCount(prefs(), itemID, std::max(maxInventoryCount, 0));
}

void ShopItem::SetCount(int count) {
  prefs().SetInt(itemID, std::clamp(count, 0, std::max(maxInventoryCount, 0)));
}

bool ShopItem::CanAfford() const {
  return ReadCredits(prefs()) >= cost;
}

bool ShopItem::TryPurchase() {
  const int credits = ReadCredits(prefs());
  if (credits < cost) return false;
  const int count = Count();
  if (count >= maxInventoryCount) return false;
  // One change of the store: a kill at any moment leaves all of it on disk or none of it.
  engine::PrefGroup purchase(prefs());
  // A negative cost charges nothing: at cost -100, 500 credits stay 500.
  prefs().SetInt(kTotalCreditsKey, credits - std::max(cost, 0));
  prefs().SetInt(itemID, count + 1);
  OnActivated();
  return true;
}

void ShopItem::RemoveFromInventory() {
  SetCount(0);
}

bool ShopItem::GrantDefaultCopy() {
  if (!ownByDefault || Count() != 0 || maxInventoryCount < 1) return false;
  SetCount(1);
  return true;
}

void ShopItem::OnGameStarted() {
  GrantDefaultCopy();
  // Read after the grant, so a consumable default copy used up in one run is there again for the
  // next.
  const int count = Count();
  if (count < 1) return;
  Apply();
  if (isConsumable) SetCount(count - 1);
}

}  // namespace endless
