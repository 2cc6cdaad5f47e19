/*
 * Slides an object between its start position and that position plus offset, over a repeating
 * cycle.
 */
#include "endless/effects/slide_motion.h"

#include <algorithm>
#include <cmath>

#include "endless/craft/player_control.h"
#include "endless/game/game_manager.h"
#include "engine/core/engine.h"

namespace endless {

void SlideMotion::Reflect(engine::TypeBuilder<SlideMotion>& t) {
  t.Field("offset", &SlideMotion::offset);
  t.Field("cycleTime", &SlideMotion::cycleTime);
  t.Field("motionCurve", &SlideMotion::motionCurve);
  t.Property("startPos", &SlideMotion::startPos);
  t.Property("phase", &SlideMotion::phase);
}

void SlideMotion::Start() {
  startPos = transform()->local_position();
  phase = engine().random().Value01();
}

void SlideMotion::Update() {
  const PlayerControl* player = GameManager::Player();
  const float pace = player ? std::min(1.0f, player->speedMultiplier) : 1.0f;
  if (cycleTime > 0) {
    // At pace 0.5, cycleTime 4 and 0.02 s the phase gains 0.0025. A cycleTime of 0 or less skips
    // the division and holds the object at its random phase.
    phase += pace * engine().time().delta_time() / cycleTime;
    phase -= std::floor(phase);
  }
  const float k = std::clamp(motionCurve.Evaluate(phase), 0.0f, 1.0f);
  transform()->set_local_position(startPos + offset * k);
}

}  // namespace endless
