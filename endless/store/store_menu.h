// StoreMenu: the store screen; a menu screen that shows the credit balance ("CreditText")
// above its entries and refreshes every entry after a press.
#pragma once

#include "endless/ui/menu_screen.h"

namespace engine::ui {
class Text;
}

namespace endless {

class StoreMenu : public MenuScreen {
  ENGINE_COMPONENT(StoreMenu)
 public:
  engine::Ref<engine::ui::Text> availableFunds;  // child "CreditText"

  // Writes the balance, then shows like any screen.
  void Show(float fade, TransitionDirection direction, SimpleTween::Callback callback) override;
  // "ButtonPress", then back one screen through the screen stack (0.5 s).
  void ExitStore();
  // The balance, then UpdateStatus on every active entry below the screen, in hierarchy order.
  void RefreshItemStatus();

  void Awake() override;

 private:
  void WriteBalance();
};

}  // namespace endless
