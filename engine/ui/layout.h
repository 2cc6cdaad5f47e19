// Layout math shared by the canvas pass and on-demand rect queries: how a RectTransform's
// anchors, pivot, position and size place it inside its parent's rectangle.
//
// Frames are in screen pixels with y UP from the bottom-left of the screen (the same sense
// as anchors and anchored positions); ToScreenRect flips them to the top-left, y-down
// screen convention the rest of the engine uses. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/screen.h"

namespace engine {
class Engine;
}

namespace engine::ui {

class Canvas;
class RectTransform;

struct NodeFrame {
  Vec2 min{0, 0};   // bottom-left corner, pixels, y up
  Vec2 size{0, 0};  // pixels
  Vec2 scale{1, 1}; // pixels per layout unit for this node's children
  float canvas_scale = 1;  // pixels per layout unit of the canvas, objects' scales left out
};

// Scale factor from a canvas's reference resolution to the screen.
float CanvasScaleFactor(const Canvas& canvas, const Screen& screen);
// The full-screen frame a canvas lays its children out in.
NodeFrame CanvasFrame(const Canvas& canvas, const Screen& screen);
// The frame of `rect` inside `parent`; `local_scale` is the object's transform scale (x, y).
NodeFrame ChildFrame(const NodeFrame& parent, const RectTransform& rect, Vec2 local_scale);
// (x, y, w, h) with the origin at the top-left, y down.
inline Vec4 ToScreenRect(const NodeFrame& f, float screen_height) {
  return {f.min.x, screen_height - (f.min.y + f.size.y), f.size.x, f.size.y};
}

// The structure version of an engine's widgets: bumped whenever widgets appear, disappear
// or move in its hierarchy, so its canvases know to rebuild their flattened widget lists.
void BumpStructureVersion(Engine& engine);
uint64_t StructureVersion(const Engine& engine);

}  // namespace engine::ui
