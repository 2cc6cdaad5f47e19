// House advert card: what a player sees while the local provider shows an interstitial or
// plays a rewarded video.
//
// The card promotes a race of the career (read from the saved race keys, or the career's rule
// for races the menu has not seeded yet) and is drawn as a full-screen UI overlay above every
// other canvas: a dimmed backdrop that takes every pointer, a rounded card in the menu style
// with an accent header band, a "SPONSORED" tag and a close button. The close button counts
// down ("2", "1") while the provider keeps it asleep, then turns into "X", takes the
// selection (so Submit on a gamepad closes the card too) and dismisses the advert through
// the provider.
//
// A rewarded video gets a card of the same build: a "REWARD VIDEO" header, a line on what it
// pays, a progress bar filling over the video's length and, where the close button would be,
// a countdown ("5" .. "1") that is no button at all: the video cannot be skipped.
//
// Either overlay is kept across scene loads and destroyed when the provider hides the card.
//
// Depends on the UI layer (canvas, image, text, button, UI system) and the preference store.
// Threading: main thread only. The provider calls its presenter from Show, Dismiss and
// PlayVideo and from its BeginFrame (a video's end), all on the main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/platform/local_ad_provider.h"
#include "engine/prefs/pref_store.h"

namespace ads {

// ---- Career data ---------------------------------------------------------------------------

// One race as the card describes it.
struct CareerRace {
  int number = 0;
  int laps = 0;
  std::string difficulty;  // "easy", "normal", "hard", "expert"
  int unlock_xp = 0;
  float gold = 0;  // 0: not known yet (the race panel has not seeded the race)
  float best = 0;  // 0: no best time yet
};

// Race `number` (1..20) from `prefs`' saved keys "race_no<N>laps", "...unlockxp", "...difficulty",
// "...gold", "...besttime" when its marker "race_no<N>" is saved, else from the career's rule
// (laps 2..5 by tier, one less on the long circuits; unlock XP 10·N·(N−1)).
CareerRace ReadCareerRace(const engine::PrefStore& prefs, int number);

// The race the card promotes among `races` (in career order) for a player with `total_xp`:
// the next locked race when `roll` < 0.5 and one is locked, else the unlocked race picked by
// `roll` (0..1) among the unlocked ones. Returns an index into `races`; -1 when empty.
int ChooseCareerRace(const std::vector<CareerRace>& races, int total_xp, float roll);

// The card's text for `race`: title, then the line "RACE 7 · 3 LAPS · NORMAL — beat the gold
// time!" and a second line with the gold time, the best time or the XP the race needs.
engine::ads::AdCard MakeCareerCard(const CareerRace& race, int total_xp);

// The card source: reads every race and "total_driverxp", draws the roll from
// engine.random().
engine::ads::AdCard CareerAdCard(engine::Engine& engine);

// ---- Overlay -------------------------------------------------------------------------------

class HouseAdPresenter;

// Lives on the overlay's root: ticks the corner's countdown (and the video's progress bar)
// each frame and tells its presenter when the overlay goes. Created by HouseAdPresenter only.
class HouseAdCard : public engine::Component {
  ENGINE_COMPONENT(HouseAdCard)
 public:
  // Interstitial: the close button's object. Rewarded video: nullptr (nothing to press).
  engine::Ref<engine::GameObject> close_button;
  // The caption in the card's corner: the close button's countdown and "X", or the video's
  // countdown.
  engine::Ref<engine::GameObject> close_label;
  // Rewarded video: the progress bar's fill image; nullptr on an interstitial.
  engine::Ref<engine::GameObject> progress_fill;

  // Brings the corner (interactable, caption, selection) and the progress bar up to date
  // with the provider.
  void Refresh();

  // Refresh, and the back key (Escape, Android back) closes the card once its button is active.
  void Update() override;
  void OnDestroy() override;

 private:
  friend class HouseAdPresenter;
  void RefreshClose();
  void RefreshVideo();

  HouseAdPresenter* presenter_ = nullptr;
  engine::ads::LocalAdProvider* provider_ = nullptr;
  bool video_ = false;
  bool was_available_ = false;
};

// Builds and removes the overlay for one provider. Must outlive the provider's presenter
// calls and the engine's objects (declare it after the provider, before the engine's
// teardown).
class HouseAdPresenter {
 public:
  // The overlay canvas's sort order: above every scene canvas.
  static constexpr int kSortOrder = 32000;

  HouseAdPresenter(engine::Engine& engine, engine::ads::LocalAdProvider& provider);
  ~HouseAdPresenter();
  HouseAdPresenter(const HouseAdPresenter&) = delete;
  HouseAdPresenter& operator=(const HouseAdPresenter&) = delete;

  // Installs this presenter and the career card source on the provider.
  void Install();
  // The provider's presenter: builds the overlay for `card` and its kind (show) or destroys
  // the one on screen.
  void Present(bool show, const engine::ads::AdCard& card);

  // The rewarded video card's text.
  static constexpr const char* kVideoTitle = "REWARD VIDEO";
  static constexpr const char* kVideoLine = "Your reward is on its way";

  // The overlay's root while it exists, else nullptr.
  engine::GameObject* overlay() const { return overlay_.get(); }

 private:
  friend class HouseAdCard;
  struct Frame;
  // The card both kinds share: overlay canvas, backdrop, card, header band with `tag` and
  // `title`, footer.
  Frame BuildFrame(const char* root_name, const char* tag_name, const char* tag_text,
                   const std::string& title);
  // The caption badge in the header's corner; its caption is the child "label".
  engine::GameObject* BuildCorner(const Frame& frame, const char* name,
                                  engine::GameObject** caption);
  engine::GameObject* BuildInterstitial(const engine::ads::AdCard& card);
  engine::GameObject* BuildVideo();
  void Attach(HouseAdCard* controller, bool video);
  void Remove();

  engine::Engine& engine_;
  engine::ads::LocalAdProvider& provider_;
  engine::Ref<engine::GameObject> overlay_;
};

}  // namespace ads
