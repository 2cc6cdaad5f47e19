/*
 * Builds tweens by handing SimpleTweener a getter for the start value, a setter and an end value.
 * The start is captured by value when the tween is made, so later writes to the widget do not move
 * it. KickItem reuses TweenScale with another easing.
 */
#include "endless/ui/ui_tweens.h"

#include "engine/core/ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace endless {

using SimpleTween::SimpleTweener;
using SimpleTween::TweenPtr;

TweenPtr TweenAlpha(engine::ui::CanvasGroup* group, float end, float duration) {
  engine::Ref<engine::ui::CanvasGroup> target = group;
  // Without a group the start equals the end, so nothing is dereferenced here and the setter finds
  // no target to write.
  const float start = group ? group->alpha : end;
  return SimpleTweener::AddTween<float>(
      group, [start] { return start; },
      [target](float a) {
        if (auto* g = target.get()) g->alpha = a;
      },
      end, duration);
}

TweenPtr TweenAnchoredPosition(engine::ui::RectTransform* rect, engine::Vec2 start,
                               engine::Vec2 end, float duration) {
  engine::Ref<engine::ui::RectTransform> target = rect;
  return SimpleTweener::AddTween<engine::Vec2>(
      rect, [start] { return start; },
      [target](engine::Vec2 p) {
        if (auto* r = target.get()) r->anchored_position = p;
      },
      end, duration);
}

TweenPtr TweenAnchoredX(engine::ui::RectTransform* rect, float start_x, float end_x,
                        float duration) {
  engine::Ref<engine::ui::RectTransform> target = rect;
  return SimpleTweener::AddTween<float>(
      rect, [start_x] { return start_x; },
      [target](float x) {
        if (auto* r = target.get()) r->anchored_position.x = x;
      },
      end_x, duration);
}

TweenPtr TweenScale(engine::GameObject* object, engine::Vec3 end, float duration) {
  engine::Ref<engine::GameObject> target = object;
  const engine::Vec3 start = object ? object->transform().local_scale() : end;
  return SimpleTweener::AddTween<engine::Vec3>(
      object, [start] { return start; },
      [target](engine::Vec3 s) {
        if (auto* o = target.get()) o->transform().set_local_scale(s);
      },
      end, duration);
}

TweenPtr KickItem(engine::GameObject* object, float amount, float time) {
  // Checked here because the scale is read below, before TweenScale could do its own check. An
  // object at scale 1 kicked by 1.2 peaks at 1.2.
  if (!object) return nullptr;
  return TweenScale(object, object->transform().local_scale() * amount, time)
      ->Ease(SimpleTween::Easing::EaseKick);
}

// Takes the caller's handle by reference and empties it, so a second call does nothing.
void StopTween(TweenPtr& tween) {
  if (tween) SimpleTweener::RemoveTween(tween);
  tween.reset();
}

}  // namespace endless
