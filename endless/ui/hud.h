// HUD: the in-run display of the distance flown ("DistanceMeters") and the record distance
// ("RecordMeters"), both written every frame (after the frame's updates, so the record the
// manager saved this frame shows at once) as whole metres rounded up followed by "m". It
// slides in from the left at run start, out at game over, and pulses both numbers when the
// record is broken. The game manager drives it through the screen stack. Game time.
// Main thread only.
#pragma once

#include "endless/tween/tween.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine::ui {
class CanvasGroup;
class Text;
}  // namespace engine::ui

namespace endless {

// "N" + "m" for a distance: whole metres rounded up (0.2 -> "1m", 0 -> "0m").
std::string MetresText(float metres);

class HUD : public engine::Component {
  ENGINE_COMPONENT(HUD)
 public:
  engine::Ref<engine::ui::CanvasGroup> opacityGroup;
  engine::Ref<engine::ui::Text> distanceText;
  engine::Ref<engine::ui::Text> recordText;

  // Slides in from 80 units left and fades in over 0.5 s.
  void Show();
  // Slides out and fades out over 0.5 s (ease-in).
  void Hide();
  // Kicks both numbers to 1.5 times their size and back, the record 0.1 s later.
  void OnNewRecord();

  void Awake() override;
  void LateUpdate() override;

 private:
  void StopSlide();
  SimpleTween::TweenPtr alpha_tween_, position_tween_;
  int shown_distance_ = -1, shown_record_ = -1;  // what the texts say now, in whole metres
};

}  // namespace endless
