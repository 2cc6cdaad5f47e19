/*
 * Plays a pop-up as two parallel chains of tweens, one for opacity and one for anchored x, in
 * which the completion callback of each step starts the next. ShowMessage and ShowCountdown set
 * the text and the bar first, then ShowInfoPopup starts both chains with the same times so that
 * they stay in step. The stored tween handles follow the running step, and isShowing stays true
 * until the fade-out completes.
 */
#include "endless/ui/info_popup.h"

#include "endless/ui/ui_tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace endless {
namespace {
// Anchored x of the pop-up: where it enters, settles, drifts to and leaves to.
constexpr float kEnterX = 200, kSettleX = 30, kDriftX = -30, kLeaveX = -200;
}  // namespace

void InfoPopup::Reflect(engine::TypeBuilder<InfoPopup>& t) {
  t.Property("opacityGroup", &InfoPopup::opacityGroup);
  t.Property("text", &InfoPopup::text);
  t.Property("countdown", &InfoPopup::countdown);
  t.Property("countdownProgress", &InfoPopup::countdownProgress);
  t.Property("isShowing", &InfoPopup::isShowing);
}

void InfoPopup::Awake() {
  opacityGroup = GetComponent<engine::ui::CanvasGroup>();
  text = game_object()->GetComponentInChildren<engine::ui::Text>(true);
  if (engine::Transform* c = transform()->Find("Countdown"))
    countdown = c->game_object()->GetComponent<engine::ui::CanvasGroup>();
  if (engine::Transform* p = transform()->Find("Countdown/Progress"))
    countdownProgress = p->game_object()->GetComponent<engine::ui::RectTransform>();
  // Pop-up and bar start out transparent; the show methods raise their opacity.
  if (auto* g = opacityGroup.get()) g->alpha = 0;
  if (auto* g = countdown.get()) g->alpha = 0;
}

void InfoPopup::SetMessage(const std::string& message) {
  if (auto* t = text.get()) t->SetText(message);
}

void InfoPopup::ShowMessage(const std::string& message, float duration, float fadeTime) {
  SetMessage(message);
  if (auto* g = countdown.get()) g->alpha = 0;
  ShowInfoPopup(duration, fadeTime);
}

void InfoPopup::ShowCountdown(const std::string& message, float duration, float fadeTime) {
  if (isShowing) StopTween(countdownTween);
  SetMessage(message);
  if (auto* g = countdown.get()) g->alpha = 1;
  if (auto* bar = countdownProgress.get()) {
    // An earlier countdown leaves the x scale at 0, so the bar is made full again here, before the
    // delay during which it has to stand full.
    bar->transform()->set_local_scale({1, 1, 1});
    // Only x shrinks. With fadeTime 0.5 and duration 4 the bar empties from 0.5 s to 4.5 s, the
    // time between the fade-in and the fade-out.
    countdownTween = TweenScale(bar->game_object(), {0, 1, 1}, duration)
                         ->Ease(SimpleTween::Easing::EaseLinear)
                         ->Delay(fadeTime);
  }
  ShowInfoPopup(duration, fadeTime);
}

void InfoPopup::ShowInfoPopup(float duration, float fadeTime) {
  // Stopping the current step ends its whole chain, because a removed tween never completes and so
  // never starts the next step.
  if (isShowing) {
    StopTween(alphaTween);
    StopTween(positionTween);
  }
  isShowing = true;
  // The callbacks run in later frames, so they hold a Ref and check it instead of capturing a raw
  // pointer to this.
  engine::Ref<InfoPopup> self = this;
  alphaTween = TweenAlpha(opacityGroup.get(), 1, fadeTime)->OnCompleted([self, duration, fadeTime] {
    InfoPopup* p = self.get();
    if (!p) return;
    // The time on screen is the delay of the fade-out. With fadeTime 0.5 and duration 4, it starts
    // fading at 4.5 s and isShowing clears at about 5 s.
    p->alphaTween = TweenAlpha(p->opacityGroup.get(), 0, fadeTime)->Delay(duration)->OnCompleted([self] {
      if (InfoPopup* q = self.get()) q->isShowing = false;
    });
  });
  auto* rect = GetComponent<engine::ui::RectTransform>();
  positionTween =
      TweenAnchoredX(rect, kEnterX, kSettleX, fadeTime)
          ->Ease(SimpleTween::Easing::EaseLinear)
          ->OnCompleted([self, rect_ref = engine::Ref<engine::ui::RectTransform>(rect), duration,
                         fadeTime] {
            InfoPopup* p = self.get();
            if (!p) return;
            // Storing the new step in the handle lets a later message stop the drift, not the
            // entrance that has already finished.
            p->positionTween =
                TweenAnchoredX(rect_ref.get(), kSettleX, kDriftX, duration)
                    ->Ease(SimpleTween::Easing::EaseLinear)
                    ->OnCompleted([self, rect_ref, fadeTime] {
                      InfoPopup* q = self.get();
                      if (!q) return;
                      q->positionTween = TweenAnchoredX(rect_ref.get(), kDriftX, kLeaveX, fadeTime)
                                             ->Ease(SimpleTween::Easing::EaseLinear);
                    });
          });
}

}  // namespace endless
