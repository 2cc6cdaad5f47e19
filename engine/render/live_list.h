// LiveList: the enabled components of one type, kept in a list the renderer walks each frame
// instead of searching every object. A component joins in OnEnable and leaves in OnDisable
// and, as a safety net, in its destructor. Order is not stable (swap-and-pop).
// Main thread only.
#pragma once

#include <vector>

namespace engine::render {

template <class T>
class LiveList {
 public:
  // Every joined component of type T, in any engine; filter by engine when needed.
  static const std::vector<T*>& All() { return Items(); }

 protected:
  LiveList() = default;
  ~LiveList() { Leave(); }
  LiveList(const LiveList&) = delete;
  LiveList& operator=(const LiveList&) = delete;

  void Join() {
    if (index_ >= 0) return;
    index_ = static_cast<int>(Items().size());
    Items().push_back(static_cast<T*>(this));
  }
  void Leave() {
    if (index_ < 0) return;
    std::vector<T*>& items = Items();
    T* last = items.back();
    items[index_] = last;
    static_cast<LiveList*>(last)->index_ = index_;
    items.pop_back();
    index_ = -1;
  }

 private:
  static std::vector<T*>& Items() {
    static std::vector<T*> items;
    return items;
  }
  int index_ = -1;
};

}  // namespace engine::render
