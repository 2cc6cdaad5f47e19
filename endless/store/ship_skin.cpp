/*
 * Keeps one skin id in the preferences as the active choice and puts that skin's model on the
 * craft. Apply first lets ResolveActiveSkin replace a saved id that no longer holds, after which
 * only the skin whose id matches changes the model.
 */
#include "endless/store/ship_skin.h"

#include <vector>

#include "endless/craft/player_control.h"
#include "endless/game/game_manager.h"
#include "endless/store/store_keys.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"

namespace endless {

void ShipSkin::Reflect(engine::TypeBuilder<ShipSkin>& t) {
  ReflectBase(t);
  t.Field("modelTemplate", &ShipSkin::modelTemplate);
  t.Operation("SetAsActiveSkin", &ShipSkin::SetAsActiveSkin);
  t.Property("IsActiveSkin", &ShipSkin::IsActiveSkin);
}

bool ShipSkin::IsActiveSkin() const {
  return prefs().GetString(kActiveSkinKey) == itemID;
}

void ShipSkin::SetAsActiveSkin() {
  prefs().SetString(kActiveSkinKey, itemID);
}

void ShipSkin::Awake() {
  ShopItem::Awake();
  // Tests for the key rather than its value, so a stored choice is never overwritten here. With
  // several default skins, the first to wake is chosen.
  if (ownByDefault && !prefs().HasKey(kActiveSkinKey)) SetAsActiveSkin();
}

void ShipSkin::Apply() {
  // Must come before the check below, since the fallback picked here may be this very skin.
  ResolveActiveSkin(engine());
  if (!IsActiveSkin()) return;
  if (auto* craft = dynamic_cast<PlayerControl*>(GameManager::Player()))
    craft->SetShipModel(modelTemplate);
}

void ShipSkin::ResolveActiveSkin(engine::Engine& engine) {
  std::vector<ShipSkin*> skins = engine.FindObjectsOfType<ShipSkin>(true);
  if (skins.empty()) return;
  engine::PrefStore& prefs = engine::PrefStore::Of(engine);
  const auto type = prefs.TypeOf(kActiveSkinKey);
  // An absent key has no type and does not count as a wrong one.
  const bool wrong_type = type && *type != engine::PrefType::kString;
  const std::string saved = wrong_type ? "" : prefs.GetString(kActiveSkinKey);
  ShipSkin* fallback = nullptr;
  for (ShipSkin* skin : skins) {
    // A saved skin that is still owned stands, and nothing is written.
    if (!wrong_type && skin->itemID == saved && skin->IsOwned()) return;
    // The first default skin found is kept whether or not it is owned at this moment.
    if (!fallback && skin->ownByDefault) fallback = skin;
  }
  // With no default skin in the scene, the first owned one in search order is taken.
  if (!fallback)
    for (ShipSkin* skin : skins)
      if (skin->IsOwned()) {
        fallback = skin;
        break;
      }
  const std::string replacement = fallback ? fallback->itemID : "";
  // The default skin, cleared from the inventory, comes back at the next run start: the
  // choice stands.
  if (!wrong_type && fallback && fallback->ownByDefault && saved == replacement) return;
  // Only a stored choice that is being dropped is logged; filling in a missing one stays silent.
  if (wrong_type || !saved.empty())
    engine::log::Warning(
        std::string(kActiveSkinKey) + " " +
        (wrong_type ? "holds no skin id" : "names \"" + saved + "\", no owned skin") +
        "; the craft wears " + (replacement.empty() ? "its default model" : replacement));
  // Also replaces a value of the wrong type with a string, so the next call does not warn about
  // the type again.
  prefs.SetString(kActiveSkinKey, replacement);
}

}  // namespace endless
