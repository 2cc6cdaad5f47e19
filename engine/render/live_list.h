// LiveList: the enabled components of one type in one engine, kept in a list the renderer
// walks each frame instead of searching every object. A component joins its engine's list in
// OnEnable and leaves in OnDisable and, as a safety net, in its destructor. Order is not
// stable (swap-and-pop). Main thread only.
#pragma once

#include <vector>

#include "engine/core/engine.h"

namespace engine::render {

template <class T>
class LiveList {
 public:
  // Every joined component of type T in `engine`.
  static const std::vector<T*>& All(const Engine& engine) {
    static const std::vector<T*> kNone;
    const Items* own = engine.FindOwn<Items>();
    return own ? own->items : kNone;
  }

 protected:
  LiveList() = default;
  ~LiveList() { Leave(); }
  LiveList(const LiveList&) = delete;
  LiveList& operator=(const LiveList&) = delete;

  // Joins the list of `engine` (the component's own).
  void Join(Engine& engine) {
    if (index_ >= 0) return;
    list_ = &engine.Own<Items>().items;
    index_ = static_cast<int>(list_->size());
    list_->push_back(static_cast<T*>(this));
  }
  void Leave() {
    if (index_ < 0) return;
    T* last = list_->back();
    (*list_)[index_] = last;
    static_cast<LiveList*>(last)->index_ = index_;
    list_->pop_back();
    index_ = -1;
  }

 private:
  // The engine's list (Engine::Own keeps it until the engine's objects are freed).
  struct Items {
    std::vector<T*> items;
  };
  std::vector<T*>* list_ = nullptr;
  int index_ = -1;
};

}  // namespace engine::render
