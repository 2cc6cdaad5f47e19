/*
 * Asks the installed player for a rewarded video and, in its completion callback, messages the
 * object that pays the reward; a log line marks a missing player or receiver.
 */
#include "ads/video_reward.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/rewarded_video.h"

void VideoReward::Reflect(engine::TypeBuilder<VideoReward>& t) {
  t.Operation("Playvideo", &VideoReward::Playvideo);
}

void VideoReward::Playvideo() {
  engine::ads::RewardedVideo* player = engine::ads::RewardedVideo::Of(engine());
  if (!player) {
    engine::log::Info("rewarded video: no player");
    return;
  }
  engine::Engine* eng = &engine();
  // A count of 0 from SendMessageTo is treated as nobody receiving it.
  player->PlayVideo([eng] {
    if (eng->SendMessageTo(kRewardTarget, kRewardMessage) == 0)
      engine::log::Warning(std::string("rewarded video: no \"") + kRewardTarget +
                           "\" to pay the reward");
  });
}
