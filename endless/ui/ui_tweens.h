// Tweens of the widget values the mode's screens animate: an opacity group's opacity, a
// layout rectangle's anchored position, an object's scale and the kick pulse. Each tween
// holds its target as a Ref, so a target destroyed mid-tween is simply no longer written.
// Main thread only.
#pragma once

#include "endless/tween/simple_tweener.h"
#include "engine/core/engine.h"

namespace engine::ui {
class CanvasGroup;
class RectTransform;
}  // namespace engine::ui

namespace endless {

// The group's opacity from its current value to `end` over `duration` seconds.
SimpleTween::TweenPtr TweenAlpha(engine::ui::CanvasGroup* group, float end, float duration);
// The anchored position from `start` (set at once) to `end` over `duration` seconds.
SimpleTween::TweenPtr TweenAnchoredPosition(engine::ui::RectTransform* rect, engine::Vec2 start,
                                            engine::Vec2 end, float duration);
// The anchored x from `start_x` (set at once; y stays) to `end_x`.
SimpleTween::TweenPtr TweenAnchoredX(engine::ui::RectTransform* rect, float start_x, float end_x,
                                     float duration);
// The object's local scale from its current value to `end`.
SimpleTween::TweenPtr TweenScale(engine::GameObject* object, engine::Vec3 end, float duration);
// KickItem: the scale rises to `amount` times its current value in the first 30 % of `time`
// and returns to where it started by the end.
SimpleTween::TweenPtr KickItem(engine::GameObject* object, float amount, float time);

// Removes a running tween (its callback never fires) and clears the handle.
void StopTween(SimpleTween::TweenPtr& tween);

}  // namespace endless
