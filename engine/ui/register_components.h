// Registration of the UI layer's component types and its "sprite" asset kind.
#pragma once

namespace engine::ui {

// Registers Canvas, CanvasGroup, RectTransform, Image, Text, Button, Toggle and Slider,
// and the sprite assets. Idempotent; call at start-up before any scene loads.
void RegisterComponents();

}  // namespace engine::ui
