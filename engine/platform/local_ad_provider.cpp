/*
 * Simulates an advertising SDK in-process, with a worker thread raising the events. Requests
 * become jobs stamped with a due time on the frame clock, which BeginFrame advances; the worker
 * takes due jobs from the queue and calls the handlers with the provider's lock released. Cards
 * are shown and removed through the presenter on the caller's thread, and a video and an
 * interstitial exclude each other. The mutex guards the queue, the clock and the other state
 * shared with the worker.
 */
#include "engine/platform/local_ad_provider.h"

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"

namespace engine::ads {
namespace {
// The real-time clock advances in frame steps that do not add up exactly to whole seconds.
constexpr double kClockSlack = 1e-6;
}  // namespace

class LocalAdProvider::LocalInterstitial : public Interstitial,
                                           public std::enable_shared_from_this<LocalInterstitial> {
 public:
  LocalInterstitial(LocalAdProvider& provider, std::string unit)
      : Interstitial(std::move(unit)), provider_(provider) {}

  void LoadAd(const AdRequest&) override {
    if (loading_ || loaded_) return;
    loading_ = true;
    // The job holds the advert weakly, so a load still pending when the advert is destroyed raises
    // nothing.
    Job job{weak_from_this(), 0, Job::kLoad, nullptr};
    {
      std::lock_guard lock(provider_.mutex_);
      // The load ends after the latency, or later if the frequency cap since the last opening is
      // still running: at time 110 with latency 2, cap 30 and an opening at 100, it is due at
      // max(112, 130) = 130.
      job.due = std::max(provider_.now_ + provider_.latency_,
                         provider_.last_opened_at_ + provider_.frequency_cap_);
    }
    provider_.Enqueue(std::move(job));
  }
  bool IsLoaded() const override { return loaded_; }
  void Show() override {
    if (!loaded_ || shown_) return;
    if (provider_.video_playing_) {
      // Stays loaded: the game may show it once the video is over.
      log::Info("interstitial not shown: a rewarded video is playing");
      return;
    }
    shown_ = true;
    loaded_ = false;  // an interstitial shows once
    provider_.Present(this);
  }

  // Worker-thread side.
  void FinishLoad(bool filled) {
    loading_ = false;
    if (filled) {
      loaded_ = true;
      RaiseLoaded();
    } else {
      RaiseFailedToLoad("no fill");
    }
  }
  void Opening() { RaiseOpening(); }
  void Closed() { RaiseClosed(); }

 private:
  LocalAdProvider& provider_;
  std::atomic<bool> loading_{false};
  std::atomic<bool> loaded_{false};
  std::atomic<bool> shown_{false};
};

LocalAdProvider::LocalAdProvider(uint64_t seed) : rng_(seed) {
  worker_ = std::thread([this] { WorkerLoop(); });
}

LocalAdProvider::~LocalAdProvider() {
  {
    std::lock_guard lock(mutex_);
    // The worker finishes the job in hand and then exits; jobs still queued are dropped without
    // raising their events.
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void LocalAdProvider::Initialize(std::function<void()> on_complete) {
  ++initialize_count_;
  double now;
  {
    std::lock_guard lock(mutex_);
    now = now_;
  }
  Enqueue({{}, now, Job::kInitialized, std::move(on_complete)});
}

std::shared_ptr<Interstitial> LocalAdProvider::CreateInterstitial(const std::string& ad_unit_id) {
  return std::make_shared<LocalInterstitial>(*this, ad_unit_id);
}

// Takes mutex_ itself, and that is not recursive, so callers must have released it.
void LocalAdProvider::Enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void LocalAdProvider::WorkerLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Jobs run in due order; ties keep the order they were queued in.
    auto next = std::min_element(jobs_.begin(), jobs_.end(),
                                 [](const Job& a, const Job& b) { return a.due < b.due; });
    if (stop_) return;
    // busy_ is cleared only here, once nothing is due, so it stays true between consecutive due
    // jobs and BeginFrame's wait cannot end halfway through them.
    if (next == jobs_.end() || next->due > now_) {
      busy_ = false;
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    busy_ = true;
    // Taken off the queue before unlocking: a handler may queue new jobs, and that push_back would
    // invalidate the iterator.
    Job job = std::move(*next);
    jobs_.erase(next);
    bool filled = false;
    if (job.kind == Job::kLoad) {
      std::uniform_real_distribution<double> u(0.0, 1.0);
      // The draw lies in [0, 1), so a rate of 0 fills nothing; the second test makes a rate of 1
      // fill even if rounding yields exactly 1.0.
      filled = u(rng_) < fill_rate_ || fill_rate_ >= 1.0;
    }
    lock.unlock();
    if (job.kind == Job::kInitialized) {
      if (job.on_complete) job.on_complete();
    } else if (auto ad = job.target.lock()) {
      if (job.kind == Job::kLoad) ad->FinishLoad(filled);
      if (job.kind == Job::kOpening) ad->Opening();
      if (job.kind == Job::kClosed) ad->Closed();
    }
    lock.lock();
  }
}

void LocalAdProvider::BeginFrame(Engine& engine) {
  std::unique_lock lock(mutex_);
  now_ = engine.time().real_time();
  const double now = now_;
  // The worker sleeps until a job is due: wake it only then (every frame would cost two
  // thread switches a frame for nothing).
  const bool any_due =
      std::any_of(jobs_.begin(), jobs_.end(), [now](const Job& j) { return j.due <= now; });
  if (any_due) wake_.notify_all();
  // busy_ covers a job already off the queue whose handler is still running. The wait releases the
  // mutex so the worker can go on; a handler that itself waits for this thread would deadlock
  // here.
  if (deterministic_ && (any_due || busy_)) {
    // Wait until the worker has raised every event that is due by now.
    idle_.wait(lock, [this] {
      bool due =
          std::any_of(jobs_.begin(), jobs_.end(), [this](const Job& j) { return j.due <= now_; });
      return !due && !busy_;
    });
  }
  lock.unlock();
  // The presenter and the video's callback run with no lock held: they may call back in.
  if (video_playing_ && now - video_started_at_ >= kVideoLength - kClockSlack) FinishVideo();
}

bool LocalAdProvider::PlayVideo(std::function<void()> on_watched) {
  // A refusal drops on_watched without calling it.
  if (showing_ || video_playing_) {
    log::Info(std::string("rewarded video refused: ") +
              (showing_ ? "an interstitial" : "another video") + " is showing");
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    video_started_at_ = now_;
  }
  video_playing_ = true;
  video_on_watched_ = std::move(on_watched);
  log::Info("rewarded video started");
  AdCard card;
  card.kind = AdCardKind::kRewardedVideo;
  if (presenter_) presenter_(true, card);
  return true;
}

double LocalAdProvider::video_played_for() const {
  if (!video_playing_) return 0.0;
  std::lock_guard lock(mutex_);
  return now_ - video_started_at_;
}

void LocalAdProvider::FinishVideo() {
  // The callback is moved out and the playing flag cleared before it runs, so on_watched may start
  // another video at once.
  std::function<void()> on_watched = std::move(video_on_watched_);
  video_on_watched_ = nullptr;
  video_playing_ = false;
  // The card goes first, so the reward lands on the game's own screen.
  AdCard card;
  card.kind = AdCardKind::kRewardedVideo;
  if (presenter_) presenter_(false, card);
  log::Info("rewarded video watched");
  if (on_watched) on_watched();
}

void LocalAdProvider::Present(LocalInterstitial* ad) {
  // Keeps the advert alive while it is on screen, even if the game lets go of its own reference.
  showing_ = ad->shared_from_this();
  double now;
  {
    std::lock_guard lock(mutex_);
    now = now_;
  }
  shown_at_ = now;
  {
    std::lock_guard lock(mutex_);
    last_opened_at_ = now;
  }
  Enqueue({showing_, now, Job::kOpening, nullptr});
  if (presenter_) presenter_(true, card_source_ ? card_source_() : AdCard{});
}

bool LocalAdProvider::close_available() const { return showing_ && shown_for() >= kCloseDelay; }

double LocalAdProvider::shown_for() const {
  std::lock_guard lock(mutex_);
  return showing_ ? now_ - shown_at_ : 0.0;
}

// Changes nothing until the close delay has passed. showing_ is emptied before the presenter runs,
// so code called from there already sees no interstitial up.
bool LocalAdProvider::Dismiss() {
  if (!close_available()) return false;
  std::shared_ptr<LocalInterstitial> ad = std::move(showing_);
  showing_.reset();
  if (presenter_) presenter_(false, AdCard{});
  double now;
  {
    std::lock_guard lock(mutex_);
    now = now_;
  }
  Enqueue({ad, now, Job::kClosed, nullptr});
  return true;
}

}  // namespace engine::ads
