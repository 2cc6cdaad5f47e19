// ShipSkin: a store item that is another model for the craft.
//
// The skin the craft wears is the one named by the "ActiveSkin" preference; an owned active
// skin puts its model on the craft at the next run start. ResolveActiveSkin keeps that
// choice pointing at an owned skin: a missing, unknown, unowned or wrongly typed choice falls
// back to the default-owned skin (one log line when a saved choice had to be replaced).
#pragma once

#include "endless/store/shop_item.h"
#include "engine/core/assets.h"
#include "engine/scene_format/scene_library.h"

namespace endless {

class ShipSkin : public ShopItem {
  ENGINE_COMPONENT(ShipSkin)
 public:
  engine::AssetRef<engine::scene_format::PrefabAsset> modelTemplate;  // the craft's model

  // The "ActiveSkin" preference names this skin.
  bool IsActiveSkin() const;
  // Makes this skin the active one (stores its itemID under "ActiveSkin").
  void SetAsActiveSkin();

  // Bought, or pressed while owned: becomes the active skin.
  void OnActivated() override { SetAsActiveSkin(); }
  // When this is the active skin, hands its model to the craft.
  void Apply() override;

  // Keeps "ActiveSkin" naming an owned skin among every ShipSkin of `engine`'s scenes.
  static void ResolveActiveSkin(engine::Engine& engine);

  // A fresh profile's default skin becomes the active one.
  void Awake() override;
};

}  // namespace endless
