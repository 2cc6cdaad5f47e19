#include "engine/platform/heap_trim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace engine::platform {
namespace {

// Resident bytes of this process (Linux), 0 where /proc cannot be read.
size_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &pages, &resident);
  std::fclose(f);
  return read == 2 ? resident * 4096 : 0;
}

TEST(HeapTrim, GivesBackThePagesOfBlocksFreedInTheMiddleOfTheHeap) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "only glibc's malloc keeps freed pages";
#else
  // 24 MB in blocks small enough for the heap (not mmap), written so they are resident; seven
  // in eight freed, the rest keep the heap's top from shrinking by itself.
  constexpr size_t kBlock = 16 << 10, kCount = 1536;
  std::vector<char*> blocks(kCount);
  for (char*& b : blocks) {
    b = new char[kBlock];
    std::memset(b, 1, kBlock);
  }
  for (size_t i = 0; i < kCount; ++i)
    if (i % 8 != 7) delete[] blocks[i], blocks[i] = nullptr;
  ASSERT_GT(FreeHeapBytes(), kBlock * kCount / 2);
  const size_t before = ResidentBytes();
  TrimHeap();
  const size_t after = ResidentBytes();
  for (char* b : blocks) delete[] b;
  ASSERT_GT(before, 0u);
  EXPECT_LT(after + kBlock * kCount / 2, before) << "before " << before << ", after " << after;
#endif
}

TEST(HeapTrimmer, TrimsAtMostOncePerIntervalAndOnlyAboveItsThreshold) {
  // Threshold 0: every look trims (a heap always holds some free bytes).
  HeapTrimmer eager(0, 1.0);
  EXPECT_FALSE(eager.Poll(10.0));  // the first look only starts the clock
  EXPECT_FALSE(eager.Poll(10.5));
  EXPECT_TRUE(eager.Poll(11.0));
  EXPECT_FALSE(eager.Poll(11.9));
  EXPECT_TRUE(eager.Poll(12.0));
  EXPECT_EQ(eager.trims(), 2);

  HeapTrimmer never(std::numeric_limits<size_t>::max(), 1.0);
  for (double t = 0; t < 5; t += 0.25) EXPECT_FALSE(never.Poll(t));
  EXPECT_EQ(never.trims(), 0);
}

}  // namespace
}  // namespace engine::platform
