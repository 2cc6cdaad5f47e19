#include "engine/platform/heap_trim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace engine::platform {
namespace {
// Only glibc's malloc keeps freed pages; elsewhere, and under a sanitizer whose own malloc
// replaces it (it reports no free heap and trims nothing), the trim has nothing to test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TRUCK_SANITIZER_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TRUCK_SANITIZER_MALLOC 1
#endif
#if defined(__GLIBC__) && !defined(TRUCK_SANITIZER_MALLOC)

// Resident bytes of this process (Linux), 0 where /proc cannot be read.
size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &pages, &resident);
  std::fclose(f);
  return read == 2 ? resident * 4096 : 0;
}

// Blocks small enough for the heap (not mmap), written so they are resident; seven in eight
// freed, the rest keep the heap's top from shrinking by itself. Frees the rest when destroyed.
class HeapHoles {
 public:
  static constexpr size_t kBlock = 16 << 10;
  explicit HeapHoles(size_t count) : blocks_(count) {
    for (char*& b : blocks_) {
      b = new char[kBlock];
      std::memset(b, 1, kBlock);
    }
    for (size_t i = 0; i < count; ++i)
      if (i % 8 != 7) delete[] blocks_[i], blocks_[i] = nullptr;
  }
  ~HeapHoles() {
    for (char* b : blocks_) delete[] b;
  }
  size_t freed_bytes() const { return blocks_.size() / 8 * 7 * kBlock; }

 private:
  std::vector<char*> blocks_;
};

TEST(HeapTrim, GivesBackThePagesOfBlocksFreedInTheMiddleOfTheHeap) {
  HeapHoles holes(1536);  // 21 MB freed
  ASSERT_GT(FreeHeapBytes(), holes.freed_bytes());
  const size_t before = ResidentBytes();
  TrimHeap();
  const size_t after = ResidentBytes();
  ASSERT_GT(before, 0u);
  EXPECT_LT(after + holes.freed_bytes() / 2, before) << "before " << before << ", after " << after;
}

TEST(HeapTrimmer, TrimsWhenMemoryWasFreedSinceItsLastLookAndNotMoreOftenThanItsInterval) {
  HeapTrimmer trimmer(4 << 20, 1.0);
  trimmer.Poll(10.0);  // the first look: whatever the test process freed before
  const int first = trimmer.trims();
  EXPECT_FALSE(trimmer.Poll(10.5));  // not due
  {
    HeapHoles holes(1024);             // 14 MB freed
    EXPECT_FALSE(trimmer.Poll(10.9));  // still not due
    EXPECT_TRUE(trimmer.Poll(11.0));
    EXPECT_FALSE(trimmer.Poll(12.0));  // nothing freed since
  }
  EXPECT_EQ(trimmer.trims(), first + 1);
  HeapTrimmer never(std::numeric_limits<size_t>::max(), 1.0);
  HeapHoles holes(512);
  for (double t = 0; t < 3; t += 0.25) EXPECT_FALSE(never.Poll(t));
}
#endif

}  // namespace
}  // namespace engine::platform
