/*
 * Speeds up the craft when its section begins. The current speed is multiplied, so notices
 * compound (1.1 twice gives 1.21), and the message is shown even when no craft is found.
 */
#include "endless/level/speed_increaser.h"

#include "endless/craft/player_control.h"
#include "endless/level/links.h"

namespace endless {

void SpeedIncreaser::Reflect(engine::TypeBuilder<SpeedIncreaser>& t) {
  t.Field("increaseFactor", &SpeedIncreaser::increaseFactor);
  t.Field("message", &SpeedIncreaser::message);
  t.Operation("OnSectionStarted", &SpeedIncreaser::OnSectionStarted);
}

void SpeedIncreaser::OnSectionStarted() {
  if (PlayerControl* player = links::Player(engine())) player->speed *= increaseFactor;
  links::ShowInfo(engine(), message);
}

}  // namespace endless
