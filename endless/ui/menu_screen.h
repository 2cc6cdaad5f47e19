// MenuScreen: one full-screen widget group of the endless-run mode that fades and slides in
// and out. The screen's object carries the screen component, an opacity group and a layout
// rectangle, and is active when the scene loads (the screen stack registers only active
// screens and then hides all but the current one).
//
// Show and Hide run on real time, so they work while the game is paused; each cancels the
// screen's running transition first, so the latest request wins. A fade of 0 shows or hides
// in the same call. Kinds: RestartMenu (the end-of-run results) and the store's screen
// override the start-up step and Show. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "endless/tween/tween.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine::ui {
class CanvasGroup;
class RectTransform;
}  // namespace engine::ui

namespace endless {

// Passed by the screen stack: Forward when opening, Back when closing.
enum class TransitionDirection : int32_t { Forward = 0, Back = 1 };

class MenuScreen : public engine::Component {
  ENGINE_COMPONENT(MenuScreen)
 public:
  // Settings.
  // The widget that gets the key and pad selection when the screen shows (may be empty).
  engine::Ref<engine::GameObject> defaultUIItem;
  // The button the back key presses while this screen is up (may be empty).
  engine::Ref<engine::GameObject> backButton;

  // State, taken at start-up.
  engine::Ref<engine::ui::CanvasGroup> opacityGroup;
  engine::Ref<engine::ui::RectTransform> rectXfm;
  SimpleTween::TweenPtr alphaTween;
  SimpleTween::TweenPtr posTween;

  engine::ui::CanvasGroup* OpacityGroup() const { return opacityGroup.get(); }

  // Start-up step: takes the opacity group and the rectangle; opacity 0.
  void Awake() override;
  // Activates the screen and fades it in over `fade` s while it rises from 30 units below;
  // then `callback` (may be empty). Selects defaultUIItem.
  virtual void Show(float fade, TransitionDirection direction, SimpleTween::Callback callback);
  // Fades it out while it sinks 30 units, deactivates it, then calls `callback`.
  virtual void Hide(float fade, TransitionDirection direction, SimpleTween::Callback callback);
  // Presses backButton, when there is one and it is interactable; true when it fired.
  bool PressBack();

 protected:
  template <class T>
  static void ReflectScreen(engine::TypeBuilder<T>& t);
};

template <class T>
void MenuScreen::ReflectScreen(engine::TypeBuilder<T>& t) {
  // Members of the base need the field type spelled out: deduction sees MenuScreen::*.
  using ObjectRef = engine::Ref<engine::GameObject>;
  t.template Field<ObjectRef>("defaultUIItem", &MenuScreen::defaultUIItem);
  t.template Field<ObjectRef>("backButton", &MenuScreen::backButton);
  t.template Property<engine::Ref<engine::ui::CanvasGroup>>("opacityGroup",
                                                            &MenuScreen::opacityGroup);
  t.template Property<engine::Ref<engine::ui::RectTransform>>("rectXfm", &MenuScreen::rectXfm);
}

}  // namespace endless

template <>
struct engine::EnumTraits<endless::TransitionDirection> {
  static constexpr std::array<std::string_view, 2> kNames{"Forward", "Back"};
};
