// Ref<T>: a reference to a GameObject or a component that knows when its target is gone.
//
// Every object and every attached component has an identity: an index into its engine's
// slot table and the generation the slot had when the identity was given out. Destroying
// the target moves the slot's generation on, so a reference resolves with one compare of
// the generation it holds against the slot's. A reference reads null:
//   - from the moment Engine::Destroy is called on its target, on the target's object or
//     on an ancestor, although the engine keeps the target in memory (and runs its
//     OnDisable / OnDestroy) until the end of the frame;
//   - when it was taken of a target already destroyed, or of a component not attached yet;
//   - after its engine is gone (slot tables are never returned to the system, only reused
//     with later generations, so a stale reference never touches freed memory).
// A reference never reads a freed target. Main thread only, like the objects themselves.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/assert.h"

namespace engine {

// One slot of an engine's identity table: the generation of the identity it holds now.
struct RefSlot {
  uint32_t generation = 0;
};

namespace detail {
// The slot of every null reference and unattached component; its generation never moves.
inline constexpr RefSlot kNullSlot{};
}  // namespace detail

// The identity of one object or component (see the banner). The default identity, of a
// component not attached yet, never matches its slot, so references to it read null.
struct Identity {
  const RefSlot* slot = &detail::kNullSlot;
  uint32_t index = 0;           // position in the engine's slot table
  uint32_t generation = 1;      // the slot's generation while the target lives
  bool alive() const { return slot->generation == generation; }
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) { Bind(target); }  // implicit on purpose: fields assign raw pointers
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : target_(other.target_), slot_(other.slot_), generation_(other.generation_) {}

  Ref& operator=(T* target) {
    Bind(target);
    return *this;
  }

  // The target, or nullptr once it is destroyed.
  T* get() const { return slot_->generation == generation_ ? target_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  // Dereferencing a reference that reads null is a programmer error (engine assertion).
  T* operator->() const {
    T* t = get();
    ENGINE_ASSERT(t != nullptr, "dereferenced a null or destroyed Ref");
    return t;
  }
  T& operator*() const { return *operator->(); }
  void reset() { *this = Ref(); }

  // Equal when both name the same identity (two references that were never set are equal;
  // a reference to a destroyed target stays equal only to references to that same target).
  bool operator==(const Ref& other) const = default;
  // Compares the target a reference reads now with a pointer.
  bool operator==(const T* other) const { return get() == other; }

 private:
  template <class U>
  friend class Ref;

  void Bind(T* target) {
    if (!target) {
      *this = Ref();
      return;
    }
    const Identity& id = target->identity();
    target_ = target;
    slot_ = id.slot;
    generation_ = id.generation;
  }

  T* target_ = nullptr;
  const RefSlot* slot_ = &detail::kNullSlot;
  uint32_t generation_ = 0;  // matches kNullSlot, so an unset reference reads target_ = null
};

}  // namespace engine
