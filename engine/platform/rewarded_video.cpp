#include "engine/platform/rewarded_video.h"

namespace engine::ads {
namespace {
RewardedVideo* g_player = nullptr;
}

RewardedVideo* VideoPlayer() { return g_player; }
void SetVideoPlayer(RewardedVideo* player) { g_player = player; }

}  // namespace engine::ads
