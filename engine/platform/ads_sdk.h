// Advertising SDK interface: full-screen interstitial adverts.
//
// Exactly what the game's advert manager needs of an advertising SDK, so a real SDK can sit
// behind it on Android: seven calls (initialise, create an interstitial for an ad unit,
// attach handlers to its four events, build a default request, load, ask whether loaded,
// show) and four events (loaded, failed to load, opening, closed).
//
// Threading: calls come from the main thread. Events may be raised on the SDK's own thread;
// handlers must only do thread-safe work (log lines) or hand work to the main thread with
// Engine::Post. An interstitial shows once: after Show it is no longer loaded.
//
// An engine's SDK is the system added to it that implements AdsSdk (AdsSdk::Of).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace engine::ads {

// A request with the SDK's default settings: no keywords, no extras.
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::pair<std::string, std::string>> extras;
};

struct AdEvents {
  std::function<void()> loaded;
  std::function<void(const std::string& reason)> failed_to_load;
  std::function<void()> opening;
  std::function<void()> closed;
};

class Interstitial {
 public:
  virtual ~Interstitial() = default;
  // Call 3: attaches the four handlers (replacing earlier ones). Clearing them (an empty
  // AdEvents) guarantees no handler runs after this returns.
  void SetHandlers(AdEvents events);
  // Call 5.
  virtual void LoadAd(const AdRequest& request) = 0;
  // Call 6.
  virtual bool IsLoaded() const = 0;
  // Call 7: shows a loaded advert over the game; does nothing when not loaded.
  virtual void Show() = 0;
  const std::string& ad_unit_id() const { return ad_unit_id_; }

 protected:
  explicit Interstitial(std::string ad_unit_id) : ad_unit_id_(std::move(ad_unit_id)) {}
  // Raise an event on the calling thread, under the handler lock.
  void RaiseLoaded();
  void RaiseFailedToLoad(const std::string& reason);
  void RaiseOpening();
  void RaiseClosed();

 private:
  std::string ad_unit_id_;
  std::mutex handlers_mutex_;
  AdEvents handlers_;
};

class AdsSdk {
 public:
  virtual ~AdsSdk() = default;
  // The SDK among `engine`'s systems; nullptr when it has none.
  static AdsSdk* Of(const Engine& engine);
  // Call 1; `on_complete` runs once initialisation finished (any thread).
  virtual void Initialize(std::function<void()> on_complete) = 0;
  // Call 2.
  virtual std::shared_ptr<Interstitial> CreateInterstitial(const std::string& ad_unit_id) = 0;
  // Call 4.
  virtual AdRequest BuildRequest() const { return {}; }
  // How many times Initialize was called (a second initialisation is a bug to detect).
  virtual int initialize_count() const = 0;
};

}  // namespace engine::ads
