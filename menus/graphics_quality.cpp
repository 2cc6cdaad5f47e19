/*
 * Keeps two toggles and the renderer's quality in step: a toggle change becomes one choice through
 * menus::FirstChosenAfter, Apply makes it current and stores it, and ShowCurrent reads it back
 * into both toggles.
 */
#include "menus/graphics_quality.h"

#include "engine/prefs/pref_store.h"
#include "menus/toggle_pair.h"
#include "state/keys.h"

void GraphicsQuality::Reflect(engine::TypeBuilder<GraphicsQuality>& t) {
  t.Field("highToggle", &GraphicsQuality::high_toggle);
  t.Field("lowToggle", &GraphicsQuality::low_toggle);
  t.Operation("Highchosen", &GraphicsQuality::Highchosen);
  t.Operation("Lowchosen", &GraphicsQuality::Lowchosen);
}

void GraphicsQuality::OnEnable() {
  ShowCurrent();
}

void GraphicsQuality::Highchosen() {
  if (auto high = menus::FirstChosenAfter(high_toggle.get(), true))
    Apply(*high ? engine::render::RenderQuality::kHigh : engine::render::RenderQuality::kLow);
}

void GraphicsQuality::Lowchosen() {
  // False marks this as the second toggle of the pair; the answer is still about high, so false in
  // it picks kLow.
  if (auto high = menus::FirstChosenAfter(low_toggle.get(), false))
    Apply(*high ? engine::render::RenderQuality::kHigh : engine::render::RenderQuality::kLow);
}

void GraphicsQuality::Apply(engine::render::RenderQuality quality) {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  engine::render::SetRenderQuality(engine(), quality);
  prefs.SetString(state::key::kGraphicsQuality, engine::render::RenderQualityName(quality));
  // Both toggles are set again from the renderer's quality, whichever of them was touched.
  ShowCurrent();
}

void GraphicsQuality::ShowCurrent() {
  menus::ShowChoice(
      high_toggle.get(), low_toggle.get(),
      engine::render::GetRenderQuality(engine()) == engine::render::RenderQuality::kHigh);
}
