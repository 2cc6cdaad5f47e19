/*
 * Fills in the results of a run when the screen opens, then leaves the fade to MenuScreen. Show
 * picks one of two layouts by comparing the distance with the record, and starts count-ups for the
 * metres and the credits with staggered delays. Each count-up is a tween from 0 that rewrites its
 * text and pulses it on completion. The texts and groups are looked up in Awake, after the base
 * class has taken its own.
 */
#include "endless/ui/restart_menu.h"

#include "endless/level/level_manager.h"
#include "endless/game/game_manager.h"
#include "endless/ui/hud.h"
#include "endless/ui/ui_tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace endless {
namespace {
constexpr float kCountTime = 0.5f;  // each count-up
constexpr float kKick = 1.5f;       // how far a finished count pulses

// The path is relative to root, with slashes between levels. The result is null when either the
// object or the widget on it is missing.
template <class W>
W* FindBelow(engine::Transform* root, const char* path) {
  engine::Transform* t = root->Find(path);
  return t ? t->game_object()->GetComponent<W>() : nullptr;
}

void Kick(const engine::Ref<engine::ui::Text>& text, float time) {
  if (auto* t = text.get()) KickItem(t->game_object(), kKick, time);
}
}  // namespace

void RestartMenu::Reflect(engine::TypeBuilder<RestartMenu>& t) {
  ReflectScreen(t);
  t.Property("normalScreen", &RestartMenu::normalScreen);
  t.Property("newRecordScreen", &RestartMenu::newRecordScreen);
  t.Property("distanceText", &RestartMenu::distanceText);
  t.Property("oldRecordText", &RestartMenu::oldRecordText);
  t.Property("newRecordText", &RestartMenu::newRecordText);
  t.Property("creditScoreText", &RestartMenu::creditScoreText);
}

void RestartMenu::Awake() {
  MenuScreen::Awake();
  engine::Transform* root = transform();
  normalScreen = FindBelow<engine::ui::CanvasGroup>(root, "NormalScreen");
  newRecordScreen = FindBelow<engine::ui::CanvasGroup>(root, "NewRecordScreen");
  distanceText = FindBelow<engine::ui::Text>(root, "NormalScreen/DistanceMeters");
  oldRecordText = FindBelow<engine::ui::Text>(root, "NormalScreen/RecordMeters");
  newRecordText = FindBelow<engine::ui::Text>(root, "NewRecordScreen/NewRecordMeters");
  creditScoreText = FindBelow<engine::ui::Text>(root, "CreditScore");
}

// The text is both the target of the tween and held as a Ref by its callbacks. The setter runs
// with 0 on creation, so "0m" stands during the delay; for 120 metres a blend of 0.5 reads "60m".
// The count runs on game time, unlike the screen's fade.
void RestartMenu::CountUpMetres(engine::ui::Text* text, float metres, float delay,
                                float kick_time) {
  engine::Ref<engine::ui::Text> target = text;
  SimpleTween::SimpleTweener::AddTween<float>(
      text, [] { return 0.0f; },
      [target](float m) {
        if (auto* t = target.get()) t->SetText(MetresText(m));
      },
      metres, kCountTime)
      ->Delay(delay)
      ->OnCompleted([target, kick_time] { Kick(target, kick_time); });
}

// Counts in whole credits, cut toward zero: 7 credits at a blend of 0.5 give 3.5 and read "+3",
// and the end of the count reads "+7".
void RestartMenu::CountUpCredits(int credits, float delay) {
  engine::Ref<engine::ui::Text> target = creditScoreText;
  SimpleTween::SimpleTweener::AddTween<int32_t>(
      creditScoreText.get(), [] { return 0; },
      [target](int32_t c) {
        if (auto* t = target.get()) t->SetText("+" + std::to_string(c));
      },
      credits, kCountTime)
      ->Delay(delay)
      ->OnCompleted([target] { Kick(target, 0.3f); });
}

void RestartMenu::Show(float fade, TransitionDirection direction,
                       SimpleTween::Callback callback) {
  // Coming back to this screen from one opened above it keeps the numbers as they are instead of
  // counting again.
  if (direction == TransitionDirection::Forward) {
    LevelManager* level = GameManager::LevelManager();
    const float distance = level ? level->TotalDistance() : 0;
    const float record = GameManager::RecordDistance();
    const int credits = GameManager::CreditsThisRace();
    // The exact comparison relies on a record run having its own distance stored as the record
    // before this screen opens. A run that equals the old record takes this branch too.
    const bool new_record = distance == record;
    if (auto* g = normalScreen.get()) g->alpha = new_record ? 0 : 1;
    if (auto* g = newRecordScreen.get()) g->alpha = new_record ? 1 : 0;
    if (new_record) {
      // The counts follow each other: metres from 0.2 s to 0.7 s, then credits from 0.7 s to 1.2
      // s.
      CountUpMetres(newRecordText.get(), record, 0.2f, 0.5f);
      CountUpCredits(credits, 0.7f);
    } else {
      // The distance counts from 0.2 s to 0.7 s, the record from 0.5 s to 1.0 s, overlapping it,
      // and the credits from 1.0 s to 1.5 s.
      CountUpMetres(distanceText.get(), distance, 0.2f, 0.3f);
      CountUpMetres(oldRecordText.get(), record, 0.5f, 0.3f);
      CountUpCredits(credits, 1.0f);
    }
  }
  // Runs for both directions, and last, so the fade-in starts with the counts already reset to 0.
  MenuScreen::Show(fade, direction, std::move(callback));
}

}  // namespace endless
