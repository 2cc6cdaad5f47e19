/*
 * Writes an advert for a career race and draws it, or a reward video card, as an overlay that
 * follows the ad provider's state. The provider gets its text from CareerAdCard and hands a card
 * to Present, which replaces the current overlay with a new one. A HouseAdCard on the overlay's
 * root polls the provider each frame for the countdown, the button and the progress bar. A
 * player's close goes to the provider's Dismiss, and the overlay goes when Present is told to
 * hide. Presenter and card point at each other, so those links are cut or checked as an overlay
 * goes.
 */
#include "ads/house_ad_card.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "state/keys.h"
#include "state/saved_state.h"

namespace ads {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
namespace key = state::key;
namespace race_key = state::race_key;
namespace ui = engine::ui;

// ---- Career rule (tools/content/catalogue.py), for races the menu has not seeded ------------

constexpr const char* kDifficulties[] = {"easy", "normal", "hard", "expert"};

bool OnLongCircuit(int race) {
  // Races run on scenes 3 and 5, whose laps are the longest.
  switch (race) {
    case 3: case 10: case 15: case 20: case 5: case 9: case 13: case 16: return true;
    default: return false;
  }
}

// Integer division gives one more lap for each five races: race 7 has 2 + 6/5 = 3 laps, race 17
// has 2 + 16/5 = 5. Race 3 is on a long circuit and gets 2 + 0 - 1 = 1.
int RuleLaps(int race) {
  int laps = 2 + (race - 1) / 5 - (OnLongCircuit(race) ? 1 : 0);
  return std::max(laps, 1);
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values,
  // which bytes outside ASCII can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Drops the fraction and stops at zero: 83.9 gives "1:23" and a negative time gives "0:00".
std::string FormatTime(float seconds) {
  int whole = std::max(0, static_cast<int>(seconds));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d", whole / 60, whole % 60);
  return buf;
}

// ---- Menu style (tools/content/ui.py) -------------------------------------------------------

const Color kPanel{0.07f, 0.10f, 0.16f, 0.98f};
const Color kAccent{1.0f, 0.541f, 0.122f, 1};       // #ff8a1f
const Color kAccentText{0.102f, 0.071f, 0.031f, 1};  // #1a1208
const Color kInk{0.953f, 0.961f, 0.976f, 1};         // #f3f5f9
const Color kMuted{0.624f, 0.690f, 0.784f, 1};       // #9fb0c8
const Color kGold{1.0f, 0.8f, 0.2f, 1};              // #ffcc33
const Color kBackdrop{0.01f, 0.02f, 0.04f, 0.78f};

// A child object with a RectTransform: anchors, pivot, anchored position and size delta.
GameObject* Node(engine::Engine& e, const char* name, GameObject* parent, Vec2 amin, Vec2 amax,
                 Vec2 pivot, Vec2 pos, Vec2 size) {
  // The size delta is added to the span between the anchors. With equal anchors it is the size
  // itself; with stretched ones it is a difference, so a width of -72 in the 680 wide card gives
  // 608, and {0, 0} fills the parent.
  GameObject* o = e.CreateObject(name, parent);
  auto* r = o->AddComponent<ui::RectTransform>();
  r->anchor_min = amin;
  r->anchor_max = amax;
  r->pivot = pivot;
  r->anchored_position = pos;
  r->size_delta = size;
  return o;
}

ui::ImageGraphic* Fill(GameObject* o, const Color& color, float radius, bool raycast = false) {
  auto* img = o->AddComponent<ui::ImageGraphic>();
  img->color = color;
  img->corner_radius = radius;
  img->raycast_target = raycast;
  return img;
}

ui::Text* Label(GameObject* o, std::string value, float size, const Color& color,
                ui::TextAnchor align, bool bold) {
  auto* t = o->AddComponent<ui::Text>();
  t->text = std::move(value);
  t->font_size = size;
  t->color = color;
  t->alignment = align;
  t->bold = bold;
  t->raycast_target = false;
  return t;
}

// Walks up the parents from `object`, which counts as under itself. A null object is under
// nothing.
bool IsUnder(const GameObject* object, const GameObject* root) {
  for (const engine::Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    if (t->game_object() == root) return true;
  return false;
}

}  // namespace

// ---- Career data --------------------------------------------------------------------------

CareerRace ReadCareerRace(const engine::PrefStore& prefs, int number) {
  using state::RaceKey;
  CareerRace r;
  r.number = number;
  // Without the marker the fields keep their zero or empty defaults, and the checks below fill in
  // laps, XP and difficulty. Gold has no such rule and stays 0, which the card's text treats as
  // unknown.
  if (prefs.HasKey(RaceKey(number))) {
    r.laps = prefs.GetInt(RaceKey(number, race_key::kLaps));
    r.unlock_xp = prefs.GetInt(RaceKey(number, race_key::kUnlockXp));
    r.difficulty = prefs.GetString(RaceKey(number, race_key::kDifficulty));
    r.gold = prefs.GetFloat(RaceKey(number, race_key::kGold));
  }
  // Keys missing or broken: the career's rule.
  if (r.laps <= 0) r.laps = RuleLaps(number);
  // Race 7 needs 10 * 7 * 6 = 420 XP. Race 1 comes out at 0, so a saved 0 for it passes through
  // here unchanged.
  if (r.unlock_xp <= 0) r.unlock_xp = 10 * number * (number - 1);
  // Five races share a tier: 1 to 5 are easy, 6 to 10 normal, 11 to 15 hard, 16 to 20 expert. The
  // clamp keeps the index inside the table for other numbers.
  if (r.difficulty.empty()) r.difficulty = kDifficulties[std::clamp((number - 1) / 5, 0, 3)];
  // Read outside the marker check, so a saved best time counts even for a race whose other keys
  // are not there.
  float best = prefs.GetFloat(RaceKey(number, race_key::kBestTime));
  // The marker value for "no best time" becomes 0 here. The margin of 1 keeps the test from
  // depending on exact float equality.
  r.best = best > 0 && best < state::kNoBestTime - 1 ? best : 0;
  return r;
}

// Only the first locked race is remembered, so `races` must be in career order for it to be the
// next one to unlock.
int ChooseCareerRace(const std::vector<CareerRace>& races, int total_xp, float roll) {
  if (races.empty()) return -1;
  roll = std::clamp(roll, 0.0f, 1.0f);
  int locked = -1;
  std::vector<int> open;
  for (size_t i = 0; i < races.size(); ++i) {
    if (races[i].unlock_xp <= total_xp)
      open.push_back(static_cast<int>(i));
    else if (locked < 0)
      locked = static_cast<int>(i);
  }
  // A player with nothing unlocked gets the locked race whatever the roll.
  if (locked >= 0 && (roll < 0.5f || open.empty())) return locked;
  if (open.empty()) return 0;
  // When a locked race exists, the lower half of the roll is already spent on it, so the upper
  // half is stretched back to 0..1. A roll of 0.75 becomes 0.5, which picks index 2 of four open
  // races.
  float pick = locked >= 0 ? (roll - 0.5f) * 2.0f : roll;
  // A pick of exactly 1 would give an index one past the end, hence the cap at the last entry.
  int k = std::min(static_cast<int>(pick * static_cast<float>(open.size())),
                   static_cast<int>(open.size()) - 1);
  return open[k];
}

engine::ads::AdCard MakeCareerCard(const CareerRace& race, int total_xp) {
  const std::string n = std::to_string(race.number);
  // The exact opposite of the unlock test in ChooseCareerRace, so the title agrees with the reason
  // the race was picked. Change both together.
  const bool locked = race.unlock_xp > total_xp;
  engine::ads::AdCard card;
  card.title = locked ? "NEXT UP: RACE " + n : "REMATCH: RACE " + n;
  // The body is two lines parted by one newline. BuildInterstitial splits there and styles the
  // halves separately, so the first line must not contain a newline of its own.
  card.body = "RACE " + n + " · " + std::to_string(race.laps) + (race.laps == 1 ? " LAP" : " LAPS") +
              " · " + Upper(race.difficulty) + " — beat the gold time!\n";
  if (locked)
    card.body += "Unlocks at " + std::to_string(race.unlock_xp) + " driver XP · you have " +
                 std::to_string(std::max(total_xp, 0));
  else if (race.gold > 0 && race.best > 0)
    card.body += "Gold " + FormatTime(race.gold) + " · your best " + FormatTime(race.best);
  else if (race.gold > 0)
    card.body += "Gold time " + FormatTime(race.gold) + " · no best time yet";
  else
    card.body += "Win it for driver XP and prize money";
  return card;
}

// Index i in `races` is race i + 1. Each card draws one number from the engine's random generator,
// which the application seeds, so the choice takes part in that seeded sequence.
engine::ads::AdCard CareerAdCard(engine::Engine& engine) {
  const engine::PrefStore& prefs = engine::PrefStore::Of(engine);
  std::vector<CareerRace> races;
  races.reserve(state::kRaceCount);
  for (int n = 1; n <= state::kRaceCount; ++n) races.push_back(ReadCareerRace(prefs, n));
  const int xp = prefs.GetInt(key::kTotalDriverXp);
  return MakeCareerCard(races[ChooseCareerRace(races, xp, engine.random().Value01())], xp);
}

// ---- Overlay ------------------------------------------------------------------------------

void HouseAdCard::Reflect(engine::TypeBuilder<HouseAdCard>& t) {
  t.Operation("Refresh", &HouseAdCard::Refresh);
}

void HouseAdCard::Refresh() {
  // The presenter clears `provider_` before it destroys the overlay. A card that still gets an
  // update after that does nothing.
  if (!provider_) return;
  if (video_)
    RefreshVideo();
  else
    RefreshClose();
}

void HouseAdCard::RefreshVideo() {
  const double length = engine::ads::LocalAdProvider::kVideoLength;
  // The clamp keeps the bar's share within 0..1 and the countdown from going past either end.
  const double played = std::clamp(provider_->video_played_for(), 0.0, length);
  if (progress_fill)
    if (auto* img = progress_fill->GetComponent<ui::ImageGraphic>())
      img->SetFillAmount(static_cast<float>(played / length));
  if (close_label)
    if (auto* text = close_label->GetComponent<ui::Text>()) {
      // Rounds up, so with a length of 5 seconds and 1.2 played the caption reads 4. The small
      // subtraction stops a float error just above a whole number from adding a second, and the
      // floor below keeps 0 off the screen.
      int left = static_cast<int>(std::ceil(length - played - 1e-6));
      text->text = std::to_string(std::max(left, 1));
    }
}

void HouseAdCard::Update() {
  Refresh();
  // A video card has no close button, so Escape stops here and cannot dismiss it.
  if (!close_button || !provider_ || !provider_->close_available()) return;
  // Dismiss comes last because it can lead back through the presenter to Remove, which clears
  // `provider_`.
  if (auto* input = engine::input::InputSystem::Of(engine()))
    if (input->GetKeyDown(engine::input::Key::kEscape)) provider_->Dismiss();
}

void HouseAdCard::RefreshClose() {
  if (!close_button) return;
  const bool available = provider_->close_available();
  if (auto* button = close_button->GetComponent<ui::Button>()) button->interactable = available;
  if (close_label) {
    if (auto* text = close_label->GetComponent<ui::Text>()) {
      // Rounds the remaining wait up: with a delay of 2 seconds, 0.5 shown leaves 1.5 and reads 2.
      // The caption stays at 1 or more until the provider allows closing.
      int left = static_cast<int>(
          std::ceil(engine::ads::LocalAdProvider::kCloseDelay - provider_->shown_for()));
      text->text = available ? "X" : std::to_string(std::max(left, 1));
    }
  }
  // Runs only on the change from unavailable to available. Selecting on every frame would pull the
  // selection back whenever the player moved it.
  if (available && !was_available_) {
    // Keyboard and gamepad players close the card with Submit.
    if (auto* ui_system = ui::UiSystem::Of(engine()))
      ui_system->SetSelected(close_button.get());
  }
  was_available_ = available;
}

void HouseAdCard::OnDestroy() {
  // The identity check matters when one overlay replaces another: if the old one's OnDestroy runs
  // after the new one is stored, it must not clear the new reference.
  if (presenter_ && presenter_->overlay_ == game_object()) presenter_->overlay_ = nullptr;
}

HouseAdPresenter::HouseAdPresenter(engine::Engine& engine, engine::ads::LocalAdProvider& provider)
    : engine_(engine), provider_(provider) {
  engine::Registry::Global().Add<HouseAdCard>();
}

// The installed callbacks use this presenter, so they are taken off the provider first; the
// provider must therefore still exist here. The card's links are cut before Destroy, so its
// OnDestroy does not reach back into a presenter that is gone.
HouseAdPresenter::~HouseAdPresenter() {
  provider_.set_presenter(nullptr);
  provider_.set_card_source(nullptr);
  if (overlay_) {
    if (auto* card = overlay_->GetComponent<HouseAdCard>()) {
      card->presenter_ = nullptr;
      card->provider_ = nullptr;
    }
    engine_.Destroy(overlay_.get());
    overlay_ = nullptr;
  }
}

void HouseAdPresenter::Install() {
  provider_.set_presenter(
      [this](bool show, const engine::ads::AdCard& card) { Present(show, card); });
  provider_.set_card_source([this] { return CareerAdCard(engine_); });
}

void HouseAdPresenter::Present(bool show, const engine::ads::AdCard& card) {
  // Removing first keeps at most one overlay tracked, even when two shows arrive with no hide
  // between them. A hide is this step alone.
  Remove();
  if (!show) return;
  overlay_ = card.kind == engine::ads::AdCardKind::kRewardedVideo ? BuildVideo()
                                                                   : BuildInterstitial(card);
  // A widget of the game selected under the card must not take a Submit.
  if (auto* ui_system = ui::UiSystem::Of(engine_)) ui_system->SetSelected(nullptr);
}

void HouseAdPresenter::Remove() {
  // Makes a hide with nothing on screen harmless.
  if (!overlay_) return;
  // The selection is dropped while the overlay still exists, since the parent walk needs its
  // objects. A selection outside the overlay is left alone.
  if (auto* ui_system = ui::UiSystem::Of(engine_))
    if (IsUnder(ui_system->selected(), overlay_.get())) ui_system->SetSelected(nullptr);
  if (auto* card = overlay_->GetComponent<HouseAdCard>()) card->provider_ = nullptr;
  engine_.Destroy(overlay_.get());
  overlay_ = nullptr;
}

// Plain pointers that the builders use while putting one overlay together; the lasting reference
// is `overlay_`.
struct HouseAdPresenter::Frame {
  GameObject* root = nullptr;
  GameObject* panel = nullptr;
  GameObject* header = nullptr;
};

HouseAdPresenter::Frame HouseAdPresenter::BuildFrame(const char* root_name, const char* tag_name,
                                                     const char* tag_text,
                                                     const std::string& title) {
  using A = ui::TextAnchor;
  engine::Engine& e = engine_;
  Frame f;
  f.root = e.CreateObject(root_name);
  e.DontDestroyOnLoad(f.root);
  f.root->AddComponent<ui::RectTransform>();
  auto* canvas = f.root->AddComponent<ui::Canvas>();
  canvas->sort_order = kSortOrder;

  // The backdrop takes every pointer: nothing under the card gets a click.
  GameObject* backdrop =
      Node(e, "backdrop", f.root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Fill(backdrop, kBackdrop, 0, true);

  const Vec2 card_size{680, 392};
  // The shadow is 16 larger than the card and centred 8 lower. Its height of 408 puts its top edge
  // level with the card's, and it shows 8 at each side and 16 below.
  GameObject* shadow = Node(e, "shadow", f.root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                            {0, -8}, card_size + 16.0f);
  Fill(shadow, {0, 0, 0, 0.45f}, 28);
  f.panel = Node(e, "card", f.root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, card_size);
  Fill(f.panel, kPanel, 20, true);

  // Header band: rounded at the top, squared off where it meets the body.
  f.header = Node(e, "header", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 132});
  Fill(f.header, kAccent, 20);
  // This square strip hides the band's rounded lower corners, so its height of 24 must not fall
  // below the band's corner radius of 20.
  Fill(Node(e, "header_base", f.header, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 24}), kAccent, 0);
  GameObject* tag = Node(e, tag_name, f.header, {0, 1}, {0, 1}, {0, 1}, {20, -18}, {124, 28});
  Fill(tag, {kAccentText.r, kAccentText.g, kAccentText.b, 0.86f}, 14);
  Label(Node(e, "label", tag, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}), tag_text, 14,
        kAccent, A::kMiddleCenter, true);
  Label(Node(e, "title", f.header, {0, 0}, {1, 0}, {0.5f, 0}, {0, 18}, {-80, 60}), title, 42,
        kAccentText, A::kMiddleCenter, true);

  // A gold stripe and the footer: what the card is, in a quiet line.
  Fill(Node(e, "stripe", f.panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 70}, {96, 4}), kGold, 2);
  Label(Node(e, "footer", f.panel, {0, 0}, {1, 0}, {0.5f, 0}, {0, 22}, {-72, 30}),
        "TRUCK RACE · HOUSE AD", 16, kMuted, A::kMiddleCenter, false);
  return f;
}

// Radius 24 on a 48 square makes a round badge. The caption starts empty and is handed back so
// that the controller can write to it.
GameObject* HouseAdPresenter::BuildCorner(const Frame& frame, const char* name,
                                          GameObject** caption) {
  GameObject* corner =
      Node(engine_, name, frame.header, {1, 1}, {1, 1}, {1, 1}, {-16, -16}, {48, 48});
  Fill(corner, kPanel, 24, true);
  *caption = Node(engine_, "label", corner, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Label(*caption, "", 24, kInk, ui::TextAnchor::kMiddleCenter, true);
  return corner;
}

// Call this once the controller's object references are set: the Refresh at the end reads them,
// and skips the ones that are null. It fills in the countdown before the first Update.
void HouseAdPresenter::Attach(HouseAdCard* controller, bool video) {
  controller->presenter_ = this;
  controller->provider_ = &provider_;
  controller->video_ = video;
  controller->Refresh();
}

GameObject* HouseAdPresenter::BuildInterstitial(const engine::ads::AdCard& card) {
  using A = ui::TextAnchor;
  engine::Engine& e = engine_;
  Frame f = BuildFrame("HouseAdOverlay", "sponsored", "SPONSORED", card.title);

  // Body: the promoted race, then the detail line in the secondary colour.
  const size_t split = card.body.find('\n');
  const std::string line = card.body.substr(0, split);
  // With no newline in the body, `split + 1` would wrap round to 0 and repeat the whole body as
  // the detail, so that case gives an empty line.
  const std::string detail = split == std::string::npos ? "" : card.body.substr(split + 1);
  Label(Node(e, "body", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -160}, {-72, 76}), line, 27,
        kInk, A::kUpperCenter, true);
  Label(Node(e, "detail", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -224}, {-72, 36}), detail, 22,
        kMuted, A::kUpperCenter, false);

  // Close button: asleep (dimmed, counting down) until the provider allows it.
  GameObject* caption = nullptr;
  GameObject* close = BuildCorner(f, "close", &caption);
  // Whether it can be pressed is set by RefreshClose, first through Attach below and then on each
  // update.
  auto* button = close->AddComponent<ui::Button>();
  button->normal_color = {0.92f, 0.92f, 0.92f, 1};
  button->highlighted_color = {1, 1, 1, 1};
  button->pressed_color = {0.74f, 0.74f, 0.74f, 1};
  button->selected_color = {1, 1, 1, 1};
  button->disabled_color = {0.42f, 0.42f, 0.46f, 0.55f};
  // The listener holds the provider and not the presenter, so the provider must outlive the
  // button.
  engine::ads::LocalAdProvider* provider = &provider_;
  button->AddListener([provider] { provider->Dismiss(); });

  auto* controller = f.root->AddComponent<HouseAdCard>();
  controller->close_button = close;
  controller->close_label = caption;
  Attach(controller, false);
  engine::log::Info("house advert shown: " + card.title);
  return f.root;
}

GameObject* HouseAdPresenter::BuildVideo() {
  using A = ui::TextAnchor;
  engine::Engine& e = engine_;
  Frame f = BuildFrame("RewardVideoOverlay", "rewarded", "REWARDED", kVideoTitle);

  Label(Node(e, "body", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -160}, {-72, 40}), kVideoLine,
        27, kInk, A::kUpperCenter, true);
  // Progress bar: a dark track with the accent fill growing from the left.
  GameObject* track =
      Node(e, "progress", f.panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -232}, {480, 22});
  Fill(track, {kAccentText.r, kAccentText.g, kAccentText.b, 0.9f}, 11);
  // The fill is 6 smaller than the track each way, a margin of 3 on every side. Its radius of 8 is
  // the track's 11 less that margin, which keeps the curves parallel.
  GameObject* fill = Node(e, "fill", track, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-6, -6});
  Fill(fill, kAccent, 8)->fill_amount = 0;

  // The countdown sits where the interstitial's close button is, and is no button: a
  // rewarded video plays to its end.
  GameObject* caption = nullptr;
  BuildCorner(f, "countdown", &caption);

  auto* controller = f.root->AddComponent<HouseAdCard>();
  // `close_button` stays null on purpose: Update reads that as a card that Escape cannot close.
  controller->close_label = caption;
  controller->progress_fill = fill;
  Attach(controller, true);
  engine::log::Info("reward video card shown");
  return f.root;
}

}  // namespace ads
