/*
 * Writes the run's two distances as text each frame and moves the display in and out with a pair
 * of tweens. LateUpdate pulls the numbers from the game manager and passes them to Write, which
 * touches a text only when its whole-metre number changes. Show and Hide share the two tween
 * handles and stop whatever they hold before starting anew. The widgets are looked up once in
 * Awake, and a missing text is skipped wherever it is used.
 */
#include "endless/ui/hud.h"

#include <cmath>

#include "endless/level/level_manager.h"
#include "endless/game/game_manager.h"
#include "endless/ui/ui_tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace endless {
namespace {
constexpr engine::Vec2 kAside{-80, 0};  // where the HUD slides from and to
constexpr float kSlideTime = 0.5f;

// Rounds up: 12.0 stays 12, while 12.01 becomes 13.
int WholeMetres(float metres) { return static_cast<int>(std::ceil(metres)); }

void Write(engine::ui::Text* text, int metres, int& shown) {
  // The shown numbers start at -1, so a first distance of 0 still gets written. A missing text
  // leaves the remembered number as it was.
  if (!text || metres == shown) return;
  shown = metres;
  text->SetText(std::to_string(metres) + "m");
}
}  // namespace

std::string MetresText(float metres) { return std::to_string(WholeMetres(metres)) + "m"; }

void HUD::Reflect(engine::TypeBuilder<HUD>& t) {
  t.Property("opacityGroup", &HUD::opacityGroup);
  t.Property("distanceText", &HUD::distanceText);
  t.Property("recordText", &HUD::recordText);
  t.Operation("Show", &HUD::Show);
  t.Operation("Hide", &HUD::Hide);
  t.Operation("OnNewRecord", &HUD::OnNewRecord);
}

void HUD::Awake() {
  opacityGroup = GetComponent<engine::ui::CanvasGroup>();
  auto find_text = [this](const char* name) -> engine::ui::Text* {
    engine::Transform* t = transform()->Find(name);
    return t ? t->game_object()->GetComponent<engine::ui::Text>() : nullptr;
  };
  distanceText = find_text("DistanceMeters");
  recordText = find_text("RecordMeters");
  if (auto* g = opacityGroup.get()) g->alpha = 0;
}

void HUD::LateUpdate() {
  LevelManager* level = GameManager::LevelManager();
  // Without a level the distance counts as 0 and the text reads "0m".
  Write(distanceText.get(), WholeMetres(level ? level->TotalDistance() : 0),
        shown_distance_);
  Write(recordText.get(), WholeMetres(GameManager::RecordDistance()), shown_record_);
}

void HUD::StopSlide() {
  StopTween(alpha_tween_);
  StopTween(position_tween_);
}

void HUD::Show() {
  // An earlier slide left running would keep writing the same position and opacity as the new one.
  StopSlide();
  auto* rect = GetComponent<engine::ui::RectTransform>();
  // The slide is given both of its ends, the fade only its final opacity of 1.
  position_tween_ = TweenAnchoredPosition(rect, kAside, {0, 0}, kSlideTime);
  alpha_tween_ = TweenAlpha(opacityGroup.get(), 1, kSlideTime);
}

void HUD::Hide() {
  StopSlide();
  auto* rect = GetComponent<engine::ui::RectTransform>();
  position_tween_ =
      TweenAnchoredPosition(rect, {0, 0}, kAside, kSlideTime)->Ease(SimpleTween::Easing::EaseIn);
  alpha_tween_ = TweenAlpha(opacityGroup.get(), 0, kSlideTime)->Ease(SimpleTween::Easing::EaseIn);
}

void HUD::OnNewRecord() {
  if (auto* text = distanceText.get()) KickItem(text->game_object(), 1.5f, 0.5f);
  if (auto* text = recordText.get()) {
    if (auto kick = KickItem(text->game_object(), 1.5f, 0.5f)) kick->Delay(0.1f);
  }
}

}  // namespace endless
