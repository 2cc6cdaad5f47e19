// SkinPreview: shows the craft in its active skin while the store screen is up.
//
// On an object of the scene placed where the camera sees it beside the store's entries. Each
// frame it follows the store screen: while `storeMenu` is active it holds an instance of the
// active (owned) skin's model, rebuilt when the choice changes, and turns it slowly; while
// the store is closed it holds nothing. While it shows a model it switches the camera's blur
// effects off (the menus blur the world behind them), and back on as it found them when the
// store closes. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace endless {

class StoreMenu;

class SkinPreview : public engine::Component {
  ENGINE_COMPONENT(SkinPreview)
 public:
  engine::Ref<StoreMenu> storeMenu;  // the store screen it accompanies
  float turnSpeed = 30;              // degrees per second about the vertical axis

  // itemID of the skin shown now; "" when none.
  const std::string& shown_skin() const { return shown_; }

  void Update() override;

 private:
  void Show(const std::string& skin_id);
  void QuietBlur(bool quiet);

  engine::Ref<engine::GameObject> model_;
  std::string shown_;
  std::vector<engine::Ref<engine::Component>> quieted_;  // blur effects it switched off
};

}  // namespace endless
