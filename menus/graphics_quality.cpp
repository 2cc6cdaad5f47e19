#include "menus/graphics_quality.h"

#include "engine/core/game_object.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/selectable.h"
#include "state/keys.h"

namespace {
engine::ui::Toggle* ToggleOf(engine::GameObject* o) {
  return o ? o->GetComponent<engine::ui::Toggle>() : nullptr;
}
}  // namespace

void GraphicsQuality::Reflect(engine::TypeBuilder<GraphicsQuality>& t) {
  t.Field("highToggle", &GraphicsQuality::high_toggle);
  t.Field("lowToggle", &GraphicsQuality::low_toggle);
  t.Operation("Highchosen", &GraphicsQuality::Highchosen);
  t.Operation("Lowchosen", &GraphicsQuality::Lowchosen);
}

void GraphicsQuality::OnEnable() { ShowCurrent(); }

void GraphicsQuality::Highchosen() {
  auto* high = ToggleOf(high_toggle.get());
  if (!high) return;
  Apply(high->is_on ? engine::render::RenderQuality::kHigh : engine::render::RenderQuality::kLow);
}

void GraphicsQuality::Lowchosen() {
  auto* low = ToggleOf(low_toggle.get());
  if (!low) return;
  Apply(low->is_on ? engine::render::RenderQuality::kLow : engine::render::RenderQuality::kHigh);
}

void GraphicsQuality::Apply(engine::render::RenderQuality quality) {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  engine::render::SetRenderQuality(engine(), quality);
  prefs.SetString(state::key::kGraphicsQuality, engine::render::RenderQualityName(quality));
  ShowCurrent();
}

void GraphicsQuality::ShowCurrent() {
  const bool high = engine::render::GetRenderQuality(engine()) == engine::render::RenderQuality::kHigh;
  if (auto* t = ToggleOf(high_toggle.get())) t->set_is_on_without_notify(high);
  if (auto* t = ToggleOf(low_toggle.get())) t->set_is_on_without_notify(!high);
}
