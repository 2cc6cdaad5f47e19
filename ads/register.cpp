#include "ads/register.h"

#include "ads/addscript.h"
#include "ads/video_reward.h"
#include "engine/core/registry.h"

namespace ads {
void RegisterComponents() {
  engine::Registry::Global().Add<Addscript>();
  engine::Registry::Global().Add<VideoReward>();
}
}  // namespace ads
