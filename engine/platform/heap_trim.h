// Giving the heap's free pages back to the system.
//
// glibc's malloc keeps the pages of blocks freed in the middle of a heap, and each thread that
// allocates may get an arena of its own that never shrinks: a scene's parse on its worker, the
// GL driver's shader compiles and its rasteriser threads leave megabytes resident that nothing
// uses. `HeapTrimmer` hands them back a little after they are freed. With another C library
// the functions do nothing. Any thread may call them; the trimmer runs on the main thread.
#pragma once

#include <cstddef>

#include "engine/core/engine.h"

namespace engine::platform {

// Bytes the malloc arenas hold free (0 where the C library does not say). Walks every arena's
// free lists: not for every frame.
size_t FreeHeapBytes();
// Returns the whole free pages of every malloc arena to the system (malloc_trim).
void TrimHeap();

// Looks at the heap once every `interval` seconds of wall time (the first frame, then at that
// pace) and trims it when the arenas' free bytes rose by more than `threshold` over their
// lowest since the last trim: after a scene's load, its first frames' shader compiles and its
// released assets. A heap whose use only wavers is left alone, since a trim costs the frame
// it runs in up to a few milliseconds.
class HeapTrimmer : public EngineSystem {
 public:
  explicit HeapTrimmer(size_t threshold = size_t{2} << 20, double interval = 1.0);
  void EndFrame(Engine& engine) override;
  // EndFrame's step at wall time `now` (seconds, any origin): true when it trimmed.
  bool Poll(double now);
  int trims() const { return trims_; }

 private:
  size_t threshold_;
  double interval_;
  double next_check_ = -1e300;  // wall time of the next look
  size_t low_ = 0;              // the free bytes' lowest since the last trim (none yet: 0)
  int trims_ = 0;
};

}  // namespace engine::platform
