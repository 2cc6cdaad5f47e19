/*
 * Stores a purchase so that an interrupted one can be finished later. The note holds final values
 * rather than differences, so RepairInterruptedPurchase can write both again with the same result,
 * whichever of them had already reached the disk.
 */
#include "endless/store/purchase.h"

#include <charconv>
#include <string_view>

#include "engine/core/log.h"
#include "engine/prefs/pref_store.h"
#include "endless/game/keys.h"
#include "endless/store/store_keys.h"

namespace endless::store {

namespace {

// The note: credits, count and item id, separated by newlines (an item id may hold anything
// but a newline, which no scene writes).
std::string EncodeNote(const PurchaseChange& c) {
  // The id goes last so that DecodeNote can take everything after the second newline as the id.
  return std::to_string(c.credits_after) + "\n" + std::to_string(c.count_after) + "\n" + c.item_id;
}

bool ParseInt(std::string_view text, int32_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end check rejects trailing characters: "12x" parses as 12 but stops before the x.
  return ec == std::errc() && end == text.data() + text.size();
}

bool DecodeNote(std::string_view note, PurchaseChange& c) {
  const size_t a = note.find('\n');
  if (a == std::string_view::npos) return false;
  const size_t b = note.find('\n', a + 1);
  if (b == std::string_view::npos) return false;
  c.item_id = std::string(note.substr(b + 1));
  // The id is required because it serves as the preference key for the count. On failure c may be
  // partly filled, so callers use it only after a true result.
  return ParseInt(note.substr(0, a), c.credits_after) &&
         ParseInt(note.substr(a + 1, b - a - 1), c.count_after) && !c.item_id.empty() &&
         c.credits_after >= 0 && c.count_after >= 0;
}

void WriteValues(engine::PrefStore& prefs, const PurchaseChange& c) {
  prefs.SetInt(kTotalCreditsKey, c.credits_after);
  prefs.SetInt(c.item_id, c.count_after);
}

}  // namespace

void CommitPurchase(engine::PrefStore& prefs, const PurchaseChange& change) {
  // The note must be set before the values and cleared after them; otherwise a kill could leave
  // one value stored with nothing to finish the other.
  prefs.SetString(kPendingPurchaseKey, EncodeNote(change));
  WriteValues(prefs, change);
  prefs.SetString(kPendingPurchaseKey, "");
}

void RepairInterruptedPurchase(engine::PrefStore& prefs) {
  if (!prefs.HasKey(kPendingPurchaseKey)) return;
  const std::string note = prefs.GetString(kPendingPurchaseKey);
  if (note.empty()) return;
  PurchaseChange change;
  if (!DecodeNote(note, change)) {
    engine::log::Error("Dropping an unreadable interrupted purchase note in " +
                       std::string(kPendingPurchaseKey));
  } else {
    engine::log::Info("Completing the purchase of " + change.item_id +
                      " that was interrupted");
    WriteValues(prefs, change);
  }
  // Cleared in both cases: a dropped note would be reported again at each start, and a completed
  // one would be replayed over later balances and counts.
  prefs.SetString(kPendingPurchaseKey, "");
}

}  // namespace endless::store
