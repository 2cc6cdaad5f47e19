// UVScroller: scrolls the texture of its object's renderer (light strips, moving floors).
//
// Start-up takes the object's MeshRenderer; every frame the offset moves by the game-time
// step times (xSpeed, ySpeed), each component wrapped into [0, 1), and becomes the
// renderer's texture offset. It stands still while the game is paused. An object without a
// renderer logs one warning and scrolls nothing. Main thread only.
#pragma once

#include "engine/core/ref.h"
#include "engine/core/registry.h"
#include "engine/render/components.h"

namespace endless {

class UVScroller : public engine::Component {
  ENGINE_COMPONENT(UVScroller)
 public:
  float xSpeed = 1;  // texture widths per second
  float ySpeed = 0;
  float x = 0;  // current offset, in [0, 1)
  float y = 0;
  engine::Ref<engine::render::MeshRenderer> material;  // the object's own renderer

  void Start() override;
  void Update() override;
};

}  // namespace endless
