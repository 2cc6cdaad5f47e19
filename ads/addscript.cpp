/*
 * Keeps an interstitial on hand and decides when to show it. Start requests the first advert, and
 * the closed handler posts a request for the next one to the engine, so loading repeats without
 * the callers' help. Showadsnow tries to show at once, while Showads counts its calls in a saved
 * preference and tries only when the count equals the static threshold. With no SDK no advert
 * object exists, and the show calls only log.
 */
#include "ads/addscript.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "state/keys.h"

using engine::log::Info;
namespace key = state::key;

int Addscript::intershownum = 3;

void Addscript::Reflect(engine::TypeBuilder<Addscript>& t) {
  t.Field("adUnitId", &Addscript::adUnitId);
  t.Operation("Showadsnow", &Addscript::Showadsnow);
  t.Operation("Showads", &Addscript::Showads);
  t.Operation("banneron", &Addscript::banneron);
  t.Operation("banneroff", &Addscript::banneroff);
  t.Static("intershownum", &Addscript::intershownum);
}

void Addscript::Awake() {
  engine().DontDestroyOnLoad(game_object());
  if (engine().FindObjectsOfType<Addscript>(true).size() > 1) {
    // The first manager stays and keeps its advert.
    duplicate_ = true;
    engine().Destroy(game_object());
  }
}

void Addscript::Start() {
  // Stops a duplicate from initialising the SDK again or requesting an advert of its own.
  if (duplicate_) return;
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  if (engine::ads::AdsSdk* sdk = engine::ads::AdsSdk::Of(engine())) sdk->Initialize([] {});
  RequestInterstitial();
  if (!prefs.HasKey(key::kPlayedNum)) prefs.SetInt(key::kPlayedNum, 1);
}

void Addscript::OnDestroy() {
  // No handler may run on a manager that is gone.
  if (interstitial) interstitial->SetHandlers({});
}

engine::ads::AdRequest Addscript::createAdRequest() const {
  engine::ads::AdsSdk* sdk = engine::ads::AdsSdk::Of(engine());
  return sdk ? sdk->BuildRequest() : engine::ads::AdRequest{};
}

void Addscript::RequestInterstitial() {
  engine::ads::AdsSdk* sdk = engine::ads::AdsSdk::Of(engine());
  if (!sdk) return;
  // The old advert loses its handlers before it is replaced, so a late close event from it cannot
  // start a second request.
  if (interstitial) interstitial->SetHandlers({});
  interstitial = sdk->CreateInterstitial(adUnitId);
  engine::Engine* eng = &engine();
  Addscript* self = this;
  engine::ads::AdEvents events;
  events.loaded = [] { Info("HandleInterstitialLoaded event received."); };
  events.failed_to_load = [](const std::string&) {};
  events.opening = [] { Info("HandleInterstitialOpened event received"); };
  events.closed = [eng, self] {
    Info("HandleInterstitialClosed event received");
    // The SDK takes calls on the main thread; the handlers are cleared before this
    // manager goes, so `self` is alive when the posted work was queued. Check again there.
    eng->Post([eng, self] {
      // `self` is only compared as an address until a live manager matches it, so a manager
      // destroyed after the post is not dereferenced.
      for (Addscript* a : eng->FindObjectsOfType<Addscript>(true))
        if (a == self) self->RequestInterstitial();
    });
  };
  interstitial->SetHandlers(std::move(events));
  interstitial->LoadAd(createAdRequest());
}

void Addscript::ShowInterstitial() {
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
  } else {
    Info("Interstitial is not ready yet.");
  }
}

void Addscript::Showadsnow() {
  ShowInterstitial();
  Info("interstitial ad shown");
}

// With a saved count of 1 and a threshold of 3, the first call requests an advert and saves 2, the
// second saves 3, and the third resets the count to 1, tries to show and takes `randomval` as the
// next threshold.
void Addscript::Showads(int randomval) {
  engine::PrefStore& prefs = engine::PrefStore::Of(engine());
  int played = prefs.GetInt(key::kPlayedNum);
  if (played == intershownum) {
    prefs.SetInt(key::kPlayedNum, 1);
    ShowInterstitial();
    Info("interstitial ad shown");
    intershownum = randomval;
  } else {
    if (played == 1) RequestInterstitial();
    prefs.SetInt(key::kPlayedNum, played + 1);
  }
}

void Addscript::banneron() {}

void Addscript::banneroff() { Info("banner ad closed"); }
