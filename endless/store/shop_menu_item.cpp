/*
 * Ties one store entry to the item it sells. Waking makes the item and looks up the labels; from
 * then on UpdateStatus derives the entry's look from the item's count and the saved credits, and
 * OnPressed changes those and asks the enclosing store screen to refresh. Missing labels or a
 * missing overlay are skipped, and without an item both updating and pressing do nothing.
 */
#include "endless/store/shop_menu_item.h"

#include <string>

#include "endless/audio/sound_manager.h"
#include "endless/store/shop_item.h"
#include "endless/store/store_menu.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace endless {

const engine::Color ShopMenuItem::greenText{0.06f, 0.4f, 0.16f, 1.0f};
const engine::Color ShopMenuItem::blueText{0.25f, 0.25f, 0.37f, 1.0f};
const engine::Color ShopMenuItem::redText{0.75f, 0.11f, 0.11f, 1.0f};
const engine::Color ShopMenuItem::greyText{0.2f, 0.2f, 0.2f, 1.0f};

namespace {

// Null when the child is missing or has no such component; the callers store that null and test it
// before use.
template <class T>
T* ChildComponent(engine::Transform* parent, std::string_view name) {
  engine::Transform* child = parent->Find(name);
  return child ? child->game_object()->GetComponent<T>() : nullptr;
}

void SetShown(engine::Component* widget, bool shown) {
  if (widget) widget->game_object()->SetActive(shown);
}

void SetText(engine::ui::Text* widget, std::string text, const engine::Color& colour) {
  if (!widget) return;
  widget->text = std::move(text);
  widget->color = colour;
}

}  // namespace

void ShopMenuItem::Reflect(engine::TypeBuilder<ShopMenuItem>& t) {
  ReflectBase(t);
}

void ShopMenuItem::Awake() {
  engine::GameObject* made =
      itemTemplate ? engine::scene_format::Instantiate(engine(), *itemTemplate.get(), game_object())
                   : nullptr;
  if (made) {
    // Top-level, but in this entry's scene: it lives as long as the store does.
    made->transform().SetParent(nullptr);
    item = made->GetComponent<ShopItem>();
  }
  // Reached when no template is set, when instantiating it gave nothing, or when the made object
  // carries no ShopItem.
  if (!item.get())
    engine::log::Error("Store entry " + game_object()->name() + ": the template \"" +
                       itemTemplate.name + "\" has no store item attached");
  engine::Transform* self = transform();
  statusText = ChildComponent<engine::ui::Text>(self, "StatusText");
  costText = ChildComponent<engine::ui::Text>(self, "CostText");
  costNumText = ChildComponent<engine::ui::Text>(self, "CostNumber");
  if (engine::Transform* overlay = self->Find("DisabledOverlay"))
    disabledOverlay = overlay->game_object();
  // The price is written only here; UpdateStatus changes its colour and visibility but not its
  // number.
  if (costNumText.get() && item.get()) costNumText->text = std::to_string(item->cost);
}

void ShopMenuItem::UpdateStatus() {
  ShopItem* sold = item.get();
  if (!sold) return;
  engine::ui::Text* caption = costText.get();
  engine::ui::Text* price = costNumText.get();
  engine::GameObject* overlay = disabledOverlay.get();
  // One copy is enough to read as owned, even when more can still be bought.
  if (sold->Count() >= 1) {
    SetText(statusText.get(), "OWNED", blueText);
    if (overlay) overlay->SetActive(false);
    SetShown(caption, false);
    SetShown(price, false);
    return;
  }
  SetShown(caption, true);
  SetShown(price, true);
  const bool affordable = sold->CanAfford();
  const engine::Color& price_colour = affordable ? greyText : redText;
  SetText(statusText.get(), affordable ? "PURCHASE" : "NOT ENOUGH CREDITS",
          affordable ? greenText : engine::Color{1, 1, 1, 1});
  if (overlay) overlay->SetActive(!affordable);
  if (caption) caption->color = price_colour;
  if (price) price->color = price_colour;
}

void ShopMenuItem::OnPressed() {
  ShopItem* sold = item.get();
  if (!sold) return;
  bool done = true;
  // With a maximum of 3 and 1 held, a press buys the second copy; at 3 it activates the item
  // instead, which cannot fail and so gets the normal press sound.
  if (sold->Count() < sold->maxInventoryCount)
    done = sold->TryPurchase();
  else
    sold->OnActivated();
  SoundManager::PlaySfx(std::string(done ? "ButtonPress" : "ButtonInvalid"));
  // The nearest StoreMenu above refreshes all its entries, because a purchase lowers the credits
  // the others are compared with and an activation can change which skin is active.
  for (engine::Transform* t = transform()->parent(); t; t = t->parent())
    if (StoreMenu* store = t->game_object()->GetComponent<StoreMenu>()) {
      store->RefreshItemStatus();
      break;
    }
}

}  // namespace endless
