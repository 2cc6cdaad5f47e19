// CreditMultiplier: a store item that multiplies the credits of the coming run.
#pragma once

#include "endless/store/shop_item.h"

namespace endless {

class CreditMultiplier : public ShopItem {
  ENGINE_COMPONENT(CreditMultiplier)
 public:
  float creditMultiplier = 2.0f;  // factor on every credit award of a run it applies to

  // Sets the game manager's credit multiplier for the coming run.
  void Apply() override;
};

}  // namespace endless
