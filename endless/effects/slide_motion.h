// SlideMotion: moves an object to and fro along a curve (sliding walls, bobbing gates).
//
// Start-up keeps the local position as startPos and draws a random phase in [0, 1] (the
// engine's seeded randomness), so copies of one template move out of step. Every frame:
//   pace  = the smaller of 1 and the speedMultiplier of GameManager::Player() (1 without)
//   phase = (phase + pace * frame time / cycleTime) wrapped into [0, 1)
//   local position = startPos + offset * motionCurve(phase) clamped to [0, 1]
// so a slow motion slows the slide down and a speed boost does not speed it up. Game time.
// Main thread only.
#pragma once

#include "engine/core/animation_curve.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace endless {

class SlideMotion : public engine::Component {
  ENGINE_COMPONENT(SlideMotion)
 public:
  engine::Vec3 offset{0, 1, 0};  // displacement at the curve's peak, local coordinates
  float cycleTime = 4;           // seconds of one cycle at full pace
  // Share of offset over a cycle: up to 1 at half the cycle and back, flat at each key.
  engine::AnimationCurve motionCurve{{{0, 0}, {0.5f, 1}, {1, 0}}};
  engine::Vec3 startPos{0, 0, 0};  // local position at start-up
  float phase = 0;                 // position in the cycle, [0, 1)

  void Start() override;
  void Update() override;
};

}  // namespace endless
