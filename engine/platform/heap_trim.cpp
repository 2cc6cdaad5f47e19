#include "engine/platform/heap_trim.h"

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::platform {

size_t FreeHeapBytes() {
#if defined(__GLIBC__)
  // fordblks: free chunks of every arena (the top chunk included); fsmblks: the fast bins.
  const struct mallinfo2 info = mallinfo2();
  return info.fordblks + info.fsmblks;
#else
  return 0;
#endif
}

void TrimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

HeapTrimmer::HeapTrimmer(size_t threshold, double interval)
    : threshold_(threshold), interval_(interval) {}

void HeapTrimmer::EndFrame(Engine&) {
  using Clock = std::chrono::steady_clock;
  Poll(std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
}

bool HeapTrimmer::Poll(double now) {
  if (next_check_ < 0) next_check_ = now + interval_;
  if (now < next_check_) return false;
  next_check_ = now + interval_;
  if (FreeHeapBytes() <= threshold_) return false;
  TrimHeap();
  ++trims_;
  return true;
}

}  // namespace engine::platform
