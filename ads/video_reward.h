// VideoReward: the double-up offer's "WATCH" on "AdmobMan". Plays a rewarded video through
// the installed video player and, once the video has been watched to its end, sends
// "Watched_video" to the object "menuman", whose Menuman pays the reward.
//
// The player reports the end on the main thread, possibly after this component (or a scene)
// is gone: the completion holds only the engine and finds "menuman" by name at that time.
// Main thread only.
#pragma once

#include "engine/core/registry.h"

class VideoReward : public engine::Component {
  ENGINE_COMPONENT(VideoReward)
 public:
  // Who gets the reward, and the message that pays it.
  static constexpr const char* kRewardTarget = "menuman";
  static constexpr const char* kRewardMessage = "Watched_video";

  // Button operation: asks engine::ads::RewardedVideo::Of(engine()) to play. No player: one log line,
  // nothing else. A refused video (another advert on screen) pays nothing.
  void Playvideo();
};
