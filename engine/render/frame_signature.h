// FrameSignature: a hash of everything a frame would show (visible meshes and their
// materials and poses, cameras and their effects, light, fog and sky, live particles and
// trails, the UI draw lists and the screen size). When it equals the previous frame's, the
// window already shows that picture, so the renderer skips drawing and swapping: an idle
// menu then costs almost nothing. Computing it walks the same lists drawing would, without
// GL. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/draw_list.h"

namespace engine::render {

// Returns the signature of what `engine` and `overlay` would draw on a width x height screen.
// Anything that animates by itself (live particles, fading trails) makes every frame new.
uint64_t FrameSignature(Engine& engine, int width, int height,
                        const std::vector<const ui::DrawList*>& overlay);

}  // namespace engine::render
