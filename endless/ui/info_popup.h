// InfoPopup: the transient banner of the endless-run mode ("InfoPopup") for short messages
// ("NEW RECORD!", section messages, power-ups and their credits) and, for timed power-ups, a
// countdown bar ("Countdown", filling part "Countdown/Progress") that empties over the
// power-up's duration.
//
// A pop-up enters from x = 200, settles at 30 over the fade time, drifts to -30 over the
// duration and leaves to -200 over the fade time (anchored x; y as found), fading in and out
// meanwhile: fadeTime + duration + fadeTime seconds on screen. A new message while one shows
// replaces it at once and runs its full time. Game time. Main thread only.
#pragma once

#include <string>

#include "endless/tween/tween.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine::ui {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace endless {

class InfoPopup : public engine::Component {
  ENGINE_COMPONENT(InfoPopup)
 public:
  engine::Ref<engine::ui::CanvasGroup> opacityGroup;
  engine::Ref<engine::ui::Text> text;  // the first text among the descendants
  engine::Ref<engine::ui::CanvasGroup> countdown;
  engine::Ref<engine::ui::RectTransform> countdownProgress;
  SimpleTween::TweenPtr alphaTween;
  SimpleTween::TweenPtr positionTween;
  SimpleTween::TweenPtr countdownTween;
  bool isShowing = false;

  // The message without the countdown bar.
  void ShowMessage(const std::string& message, float duration, float fadeTime);
  // The message with a full countdown bar that empties linearly over `duration` seconds,
  // starting after `fadeTime`.
  void ShowCountdown(const std::string& message, float duration, float fadeTime);

  void Awake() override;

 private:
  void ShowInfoPopup(float duration, float fadeTime);
  void SetMessage(const std::string& message);
};

}  // namespace endless
