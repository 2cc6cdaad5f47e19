#include "engine/platform/heap_trim.h"

#include <algorithm>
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
  if (now < next_check_) return false;
  next_check_ = now + interval_;
  // Free bytes stay high between trims (small holes no trim can return): what counts is how
  // far they rose over their lowest since the last trim, i.e. what was freed since.
  const size_t free_bytes = FreeHeapBytes();
  low_ = std::min(low_, free_bytes);
  if (free_bytes - low_ <= threshold_) return false;
  TrimHeap();
  low_ = free_bytes;
  ++trims_;
  return true;
}

}  // namespace engine::platform
