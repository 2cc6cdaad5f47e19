// Addscript: the advert manager on "AdmobMan". Owns every dealing with the advertising SDK:
// initialises it once, keeps one interstitial loading or loaded, shows it on "Showadsnow"
// (sent by the race hand-over and the pause screen) and loads the next one after each close.
//
// Survives scene loads; a second manager (the menu scene loaded again) removes its own
// object. SDK events may arrive on the SDK's thread: their handlers only log, and the closed
// handler hands its new request to the main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/core/registry.h"
#include "engine/platform/ads_sdk.h"

class Addscript : public engine::Component {
  ENGINE_COMPONENT(Addscript)
 public:
  // Setting: the interstitial ad unit identifier, one fixed value for the app.
  std::string adUnitId = "house-interstitial-1";

  // Pacing: the value of "playednum" at which Showads shows an advert.
  static int intershownum;

  std::shared_ptr<engine::ads::Interstitial> interstitial;

  void Showadsnow();
  void Showads(int randomval);
  void banneron();
  void banneroff();
  void RequestInterstitial();
  void ShowInterstitial();
  engine::ads::AdRequest createAdRequest() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool duplicate_ = false;
};
