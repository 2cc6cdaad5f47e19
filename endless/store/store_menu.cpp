/*
 * Runs the store screen: it shows the credit balance and has the entries below it redraw their
 * status. Showing the screen and pressing an entry both end in RefreshItemStatus, which reads the
 * balance from the preferences again, so purchases need not report what they spent. Leaving goes
 * through the menu system's screen stack.
 */
#include "endless/store/store_menu.h"

#include <string>

#include "endless/audio/sound_manager.h"
#include "endless/game/game_manager.h"
#include "endless/store/saved_values.h"
#include "endless/store/ship_skin.h"
#include "endless/store/shop_menu_item.h"
#include "endless/ui/menu_system.h"
#include "engine/core/engine.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace endless {

void StoreMenu::Reflect(engine::TypeBuilder<StoreMenu>& t) {
  ReflectScreen(t);
  t.Operation("ExitStore", &StoreMenu::ExitStore);
  t.Operation("RefreshItemStatus", &StoreMenu::RefreshItemStatus);
}

void StoreMenu::Awake() {
  MenuScreen::Awake();
  if (engine::Transform* child = transform()->Find("CreditText"))
    availableFunds = child->game_object()->GetComponent<engine::ui::Text>();
}

void StoreMenu::Show(float fade, TransitionDirection direction, SimpleTween::Callback callback) {
  ShipSkin::ResolveActiveSkin(engine());
  WriteBalance();
  MenuScreen::Show(fade, direction, std::move(callback));
  RefreshItemStatus();
}

void StoreMenu::RefreshItemStatus() {
  // Settled before the entries update, since a skin entry compares itself with the saved choice to
  // decide whether it reads as active.
  ShipSkin::ResolveActiveSkin(engine());
  WriteBalance();
  for (ShopMenuItem* entry : game_object()->GetComponentsInChildren<ShopMenuItem>())
    entry->UpdateStatus();
}

void StoreMenu::WriteBalance() {
  if (engine::ui::Text* funds = availableFunds.get())
    funds->text = std::to_string(endless::store::ReadCredits(engine::PrefStore::Of(engine())));
}

void StoreMenu::ExitStore() {
  SoundManager::PlaySfx(std::string("ButtonPress"));
  // Without a menu system the press is heard but the screen stays.
  if (MenuSystem* menus = GameManager::MenuSystem()) menus->GoBack(0.5f, {});
}

}  // namespace endless
