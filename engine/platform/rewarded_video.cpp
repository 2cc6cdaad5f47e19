/*
 * Looks the player up by interface, so callers need no concrete provider type.
 */
#include "engine/platform/rewarded_video.h"

#include "engine/core/engine.h"

namespace engine::ads {

RewardedVideo* RewardedVideo::Of(const Engine& engine) {
  return engine.GetSystem<RewardedVideo>();
}

}  // namespace engine::ads
