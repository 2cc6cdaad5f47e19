// LocalAdProvider: the embedded advertising SDK ("house ads"). Nothing goes to the network.
//
// Each interstitial loads on the provider's worker thread after a latency and succeeds with
// a fill rate (both settings; defaults 0.5 s and 100 %), raising its events on that thread.
// As real networks do, the provider caps how often one user sees an interstitial: a load
// completes no sooner than `frequency_cap` seconds (default 90, 0 for none) after the last
// interstitial opened, so a game asking for one inside the cap finds none ready.
// A shown advert is a full-screen card over everything (drawn by a presenter that the UI
// layer installs) whose close button becomes active 2 s after it opened; dismissing it
// raises the closed event.
//
// The provider also plays rewarded videos (rewarded_video.h): a video is a card of its own
// kind that plays for 5 s and cannot be skipped; at its end (in BeginFrame, on the main
// thread, with no lock held) the card goes and then the video's callback runs. A video and
// an interstitial never share the screen: each refuses to start while the other shows.
//
// Time is the engine's real-time clock, fed once a frame (BeginFrame), so a headless run
// sees the same loads and video ends at the same frames. In deterministic mode the main
// thread waits, each frame, until every event that was due has been raised.
// Calls: main thread. Interstitial events: the worker thread. Presenter, card source and
// video callbacks: the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/rewarded_video.h"

namespace engine::ads {

// Which card the presenter draws.
enum class AdCardKind {
  kInterstitial,   // a house advert with a close button; title and body from the card source
  kRewardedVideo,  // a video that cannot be skipped; title and body are left empty
};

// What the card shows. For an interstitial the game fills it (a race of the career).
struct AdCard {
  std::string title;
  std::string body;
  AdCardKind kind = AdCardKind::kInterstitial;
};

class LocalAdProvider : public AdsSdk, public RewardedVideo, public EngineSystem {
 public:
  static constexpr double kCloseDelay = 2.0;   // seconds before the close button works
  static constexpr double kVideoLength = 5.0;  // seconds a rewarded video plays

  explicit LocalAdProvider(uint64_t seed = 1);
  ~LocalAdProvider() override;

  // Settings, for the loads requested after the change.
  void set_fill_rate(double rate) { fill_rate_ = rate < 0 ? 0 : (rate > 1 ? 1 : rate); }
  void set_latency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
  void set_frequency_cap(double seconds) { frequency_cap_ = seconds > 0 ? seconds : 0; }
  double frequency_cap() const { return frequency_cap_; }
  static constexpr double kDefaultFrequencyCap = 90.0;
  double fill_rate() const { return fill_rate_; }
  double latency() const { return latency_; }
  void set_deterministic(bool on) { deterministic_ = on; }

  // AdsSdk.
  void Initialize(std::function<void()> on_complete) override;
  std::shared_ptr<Interstitial> CreateInterstitial(const std::string& ad_unit_id) override;
  int initialize_count() const override { return initialize_count_; }

  // RewardedVideo. PlayVideo refuses (one log line) while an interstitial or a video shows.
  bool PlayVideo(std::function<void()> on_watched) override;
  bool video_playing() const override { return video_playing_; }
  // Seconds the current video has played (0 when none plays).
  double video_played_for() const;

  // The interstitial on screen, if any.
  bool showing() const { return showing_ != nullptr; }
  bool close_available() const;
  double shown_for() const;
  // The player's close button; false when nothing shows or the button is not active yet.
  bool Dismiss();
  // Content of an interstitial's card; the presenter draws a card of `card.kind` (show =
  // true) and removes the card on screen (false). Both run on the main thread, from Show,
  // Dismiss, PlayVideo and BeginFrame with no lock held; they may read the provider's state
  // but must not show, dismiss or play.
  void set_card_source(std::function<AdCard()> source) { card_source_ = std::move(source); }
  void set_presenter(std::function<void(bool show, const AdCard& card)> presenter) {
    presenter_ = std::move(presenter);
  }

  // EngineSystem: advances the provider's clock and syncs with the worker.
  void BeginFrame(Engine& engine) override;

 private:
  class LocalInterstitial;
  struct Job {
    std::weak_ptr<LocalInterstitial> target;
    double due;
    enum Kind { kLoad, kOpening, kClosed, kInitialized } kind;
    std::function<void()> on_complete;
  };

  void Enqueue(Job job);
  void WorkerLoop();
  void Present(LocalInterstitial* ad);
  void FinishVideo();

  double fill_rate_ = 1.0;
  double latency_ = 0.5;
  double frequency_cap_ = kDefaultFrequencyCap;
  double last_opened_at_ = -1e300;  // real time the last interstitial opened
  bool deterministic_ = false;
  int initialize_count_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  double now_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  std::mt19937_64 rng_;
  std::thread worker_;

  std::shared_ptr<LocalInterstitial> showing_;
  double shown_at_ = 0;
  std::function<AdCard()> card_source_;
  std::function<void(bool, const AdCard&)> presenter_;

  // The rewarded video (main thread only).
  bool video_playing_ = false;
  double video_started_at_ = 0;
  std::function<void()> video_on_watched_;
};

}  // namespace engine::ads
