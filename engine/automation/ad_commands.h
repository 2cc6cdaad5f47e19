// Script commands for the local advert provider:
//   ad-close                  dismiss the showing interstitial (its close button must be active)
//   expect-ad showing/hidden  whether an interstitial is on screen
//   expect-video true/false   whether a rewarded video is playing
//   ads fill RATE             fill rate 0..1 for the loads that follow
//   ads latency S             load latency in seconds for the loads that follow
//   ads cap S                 seconds between interstitials (0: no cap) for the loads that follow
#pragma once

namespace engine::ads {
class LocalAdProvider;
}

namespace engine::automation {
class ScriptRunner;
void AddAdCommands(ScriptRunner& runner, ads::LocalAdProvider& provider);
}  // namespace engine::automation
