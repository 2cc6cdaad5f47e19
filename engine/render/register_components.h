// Registration of the render layer: its component types and its asset kinds ("mesh",
// "texture"). Call once at start-up, on the main thread, before any scene loads.
#pragma once

namespace engine::render {

void RegisterComponents();

}  // namespace engine::render
