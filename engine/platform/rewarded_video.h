// Rewarded video: a full-screen video the player watches to the end for a reward.
//
// The advertising SDK's interstitial calls (ads_sdk.h) stay exactly the SDK's; a provider that
// also plays rewarded videos implements this second, narrower interface. A video cannot be
// skipped: once it starts, it plays to the end and its completion is reported once.
//
// Threading: calls come from the main thread, and `on_watched` runs on the main thread too
// (during a frame, after the video's card is gone), so it may touch scene objects. An
// engine's player is the system added to it that implements RewardedVideo (Of).
#pragma once

#include <functional>

namespace engine {
class Engine;
}

namespace engine::ads {

class RewardedVideo {
 public:
  virtual ~RewardedVideo() = default;
  // The player among `engine`'s systems; nullptr when it has none.
  static RewardedVideo* Of(const Engine& engine);
  // Starts a video; `on_watched` runs once when it has played to the end. False (nothing
  // starts, `on_watched` never runs) while another advert or video is on screen.
  virtual bool PlayVideo(std::function<void()> on_watched) = 0;
  // True from a successful PlayVideo until the video's end.
  virtual bool video_playing() const = 0;
};

}  // namespace engine::ads
