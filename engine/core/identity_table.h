// IdentityTable: the slot table behind an engine's object and component identities
// (see engine/core/ref.h). Slots live in fixed blocks that never move, so a reference can
// keep a pointer to its slot; freed slots are reused with their next generation. Blocks go
// back to a process-wide pool when the table dies, never to the system, so references that
// outlive their engine still read null safely. Main thread only (the pool is locked).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class IdentityTable {
 public:
  IdentityTable() = default;
  ~IdentityTable();
  IdentityTable(const IdentityTable&) = delete;
  IdentityTable& operator=(const IdentityTable&) = delete;

  // A fresh identity, alive until Retire.
  Identity Acquire();
  // Ends `id`: every reference taken of it reads null from now on. Safe to repeat.
  void Retire(const Identity& id);
  // Retires `id` if needed and makes its slot free for reuse; `id` must be reset after.
  void Release(Identity& id);

  size_t live_count() const { return blocks_.size() * kBlockSize - free_.size() - unused_; }

 private:
  static constexpr uint32_t kBlockSize = 1024;
  bool Owns(const Identity& id) const;
  RefSlot& SlotAt(uint32_t index) { return blocks_[index / kBlockSize][index % kBlockSize]; }

  std::vector<RefSlot*> blocks_;
  std::vector<uint32_t> free_;  // released slots, reused last-in first-out
  uint32_t unused_ = 0;         // never-used slots at the end of the last block
};

}  // namespace engine
