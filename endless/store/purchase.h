// Purchase: the credit debit and the item's new count, stored as one change.
//
// A kill of the process at any moment leaves either the whole purchase or none of it on
// disk. The preference store writes keys in the order they were set, in batches; the
// purchase writes a note of its outcome first, then the two values, then clears the note.
// Any prefix of that sequence that reached the disk either holds no note (nothing or
// everything was written) or holds the note, from which RepairInterruptedPurchase finishes
// the purchase at the next start-up.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
class PrefStore;
}

namespace endless::store {

struct PurchaseChange {
  std::string item_id;    // the item's count key
  int32_t credits_after;  // the balance once paid
  int32_t count_after;    // the item's count once bought
};

// Writes the purchase to the preference store as one change (visible to reads at once).
void CommitPurchase(engine::PrefStore& prefs, const PurchaseChange& change);

// Completes a purchase that a crash interrupted; a no-op when none was. Run before the
// store's counts or balance are read. A malformed note is logged and dropped.
void RepairInterruptedPurchase(engine::PrefStore& prefs);

}  // namespace endless::store
