/*
 * Fades and slides a screen by running one opacity tween and one position tween side by side. Show
 * activates the object before the fade, and Hide deactivates it after the fade; the caller's
 * callback comes last in a fade, or inside the call when the fade is 0. Both methods use the
 * opacity group and rectangle that Awake looked up.
 */
#include "endless/ui/menu_screen.h"

#include "endless/ui/ui_tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace endless {
namespace {
// How far below its place a screen starts showing and ends hiding, in layout units.
constexpr engine::Vec2 kSunk{0, -30};
}  // namespace

void MenuScreen::Reflect(engine::TypeBuilder<MenuScreen>& t) { ReflectScreen(t); }

void MenuScreen::Awake() {
  opacityGroup = GetComponent<engine::ui::CanvasGroup>();
  rectXfm = GetComponent<engine::ui::RectTransform>();
  if (auto* g = opacityGroup.get()) g->alpha = 0;
}

void MenuScreen::Show(float fade, TransitionDirection /*direction*/,
                      SimpleTween::Callback callback) {
  game_object()->SetActive(true);
  // A stopped Hide never completes, so its callback can't deactivate the screen that is now being
  // shown. The callback its caller passed is dropped with it.
  StopTween(alphaTween);
  StopTween(posTween);
  if (fade == 0) {
    if (auto* g = opacityGroup.get()) g->alpha = 1;
    if (callback) callback();
  } else {
    alphaTween = TweenAlpha(opacityGroup.get(), 1, fade)->UseRealTime(true)->OnCompleted(callback);
    posTween = TweenAnchoredPosition(rectXfm.get(), kSunk, {0, 0}, fade)->UseRealTime(true);
  }
  // The selection moves at once, without waiting for the fade to end.
  if (auto* ui = engine::ui::UiSystem::Of(engine())) ui->SetSelected(defaultUIItem.get());
}

void MenuScreen::Hide(float fade, TransitionDirection /*direction*/,
                      SimpleTween::Callback callback) {
  StopTween(alphaTween);
  StopTween(posTween);
  if (fade == 0) {
    if (auto* g = opacityGroup.get()) g->alpha = 0;
    // The object is inactive before the callback runs, so a callback that opens the next screen
    // finds this one already closed.
    game_object()->SetActive(false);
    if (callback) callback();
    return;
  }
  engine::Ref<engine::GameObject> self = game_object();
  alphaTween = TweenAlpha(opacityGroup.get(), 0, fade)
                   ->UseRealTime(true)
                   ->OnCompleted([self, callback] {
                     if (auto* o = self.get()) o->SetActive(false);
                     if (callback) callback();
                   });
  posTween = TweenAnchoredPosition(rectXfm.get(), {0, 0}, kSunk, fade)->UseRealTime(true);
}

bool MenuScreen::PressBack() {
  auto* object = backButton.get();
  auto* button = object ? object->GetComponent<engine::ui::Button>() : nullptr;
  // The tests stop at the first failure, so Click is not called on a missing or non-interactable
  // button.
  return button && button->IsInteractable() && button->Click();
}

}  // namespace endless
