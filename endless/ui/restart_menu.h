// RestartMenu: the screen after a crash ("RestartMenu"). Opened forward, it reads the run's
// distance, the saved record and the run's credits and counts them up one after another,
// each text kicking when its count is done; a run whose distance equals the record (the
// manager saves the record from the distance itself) shows the new-record layout instead.
// Opened back, it shows as it was. Count-ups run on game time. Main thread only.
#pragma once

#include "endless/ui/menu_screen.h"

namespace engine::ui {
class Text;
}

namespace endless {

class RestartMenu : public MenuScreen {
  ENGINE_COMPONENT(RestartMenu)
 public:
  engine::Ref<engine::ui::CanvasGroup> normalScreen;     // "NormalScreen"
  engine::Ref<engine::ui::CanvasGroup> newRecordScreen;  // "NewRecordScreen"
  engine::Ref<engine::ui::Text> distanceText;     // "NormalScreen/DistanceMeters"
  engine::Ref<engine::ui::Text> oldRecordText;    // "NormalScreen/RecordMeters"
  engine::Ref<engine::ui::Text> newRecordText;    // "NewRecordScreen/NewRecordMeters"
  engine::Ref<engine::ui::Text> creditScoreText;  // "CreditScore"

  void Awake() override;
  void Show(float fade, TransitionDirection direction, SimpleTween::Callback callback) override;

 private:
  void CountUpMetres(engine::ui::Text* text, float metres, float delay, float kick_time);
  void CountUpCredits(int credits, float delay);
};

}  // namespace endless
