#include "ads/register.h"

#include "ads/addscript.h"
#include "ads/house_ad_card.h"
#include "ads/video_reward.h"
#include "engine/core/registry.h"

namespace ads {
void RegisterComponents() {
  engine::Registry::Global().Add<Addscript>();
  engine::Registry::Global().Add<VideoReward>();
  // With the others at start-up: the first scene is parsed, reading this table, while the
  // app makes the presenter.
  engine::Registry::Global().Add<HouseAdCard>();
}
}  // namespace ads
