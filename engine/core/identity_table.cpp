#include "engine/core/identity_table.h"

#include <mutex>

#include "engine/core/assert.h"

namespace engine {
namespace {

// Blocks of every table that has died, for the next table to reuse.
std::mutex g_pool_mutex;
std::vector<RefSlot*>& Pool() {
  static auto* pool = new std::vector<RefSlot*>();  // never freed: stale refs read it
  return *pool;
}

}  // namespace

IdentityTable::~IdentityTable() {
  // Move every slot on, so no identity of this table matches again after reuse.
  for (RefSlot* block : blocks_)
    for (uint32_t i = 0; i < kBlockSize; ++i) ++block[i].generation;
  std::lock_guard lock(g_pool_mutex);
  for (RefSlot* block : blocks_) Pool().push_back(block);
}

Identity IdentityTable::Acquire() {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    if (unused_ == 0) {
      RefSlot* block = nullptr;
      {
        std::lock_guard lock(g_pool_mutex);
        if (!Pool().empty()) {
          block = Pool().back();
          Pool().pop_back();
        }
      }
      if (!block) block = new RefSlot[kBlockSize];
      blocks_.push_back(block);
      unused_ = kBlockSize;
    }
    index = static_cast<uint32_t>(blocks_.size() * kBlockSize - unused_);
    --unused_;
  }
  RefSlot& slot = SlotAt(index);
  return Identity{&slot, index, slot.generation};
}

bool IdentityTable::Owns(const Identity& id) const {
  return id.index < blocks_.size() * kBlockSize &&
         id.slot == &blocks_[id.index / kBlockSize][id.index % kBlockSize];
}

void IdentityTable::Retire(const Identity& id) {
  if (id.slot == &detail::kNullSlot) return;
  ENGINE_ASSERT(Owns(id), "an identity retired by an engine that did not give it");
  if (id.alive()) ++SlotAt(id.index).generation;
}

void IdentityTable::Release(Identity& id) {
  if (id.slot == &detail::kNullSlot) return;
  Retire(id);
  free_.push_back(id.index);
  id = Identity();
}

}  // namespace engine
