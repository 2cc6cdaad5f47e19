#include "endless/powerups/speed_change_powerup.h"

#include "endless/craft/player_control.h"
#include "endless/game/game_manager.h"
#include "endless/powerups/powerup_manager.h"
#include "endless/tween/simple_tweener.h"

namespace endless {

namespace {

// A tween of the craft's speed multiplier towards `end`, bound to the power-up that runs it
// (it stops with the power-up); the craft may be gone before it ends, so it is reached
// through a reference that empties.
SimpleTween::TweenPtr TweenMultiplier(engine::Component* owner, PlayerControl* craft, float end,
                                      float duration) {
  engine::Ref<PlayerControl> ref(craft);
  return SimpleTween::SimpleTweener::AddTween<float>(
      owner, [ref] { return ref ? ref->speedMultiplier : 1.0f; },
      [ref](float v) {
        if (ref) ref->speedMultiplier = v;
      },
      end, duration);
}

PlayerControl* Craft() {
  return dynamic_cast<PlayerControl*>(GameManager::Player());
}

}  // namespace

void SpeedChangePowerup::ApplyPowerup() {
  const Profile p = profile();
  GameManager::ShowCountdown(InfoWithAmount(p.credits), p.hold, p.ease_in);
  GameManager::AwardCredits(p.credits);
  StartEaseIn();
}

void SpeedChangePowerup::StartEaseIn() {
  const Profile p = profile();
  tween = TweenMultiplier(this, Craft(), p.factor, p.ease_in);
  if (tween) tween->OnCompleted([this] { StartEaseOut(); });
}

void SpeedChangePowerup::StartEaseOut() {
  const Profile p = profile();
  tween = TweenMultiplier(this, Craft(), 1.0f, p.ease_out);
  if (!tween) return;
  tween->Delay(p.hold);
  tween->OnCompleted([this] {
    tween = nullptr;
    PowerupManager::OnPowerupCompleted(this);
  });
}

void SpeedChangePowerup::Cancel() {
  if (!tween) return;
  SimpleTween::SimpleTweener::RemoveTween(tween);
  tween = nullptr;
  if (PlayerControl* craft = Craft()) craft->speedMultiplier = 1.0f;
}

}  // namespace endless
