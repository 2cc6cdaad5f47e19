// png_probe FILE X Y R G B [TOLERANCE] ...: checks pixels of a PNG (a screenshot) against
// expected colours; prints every mismatch and exits 1 when there is one.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/render/png.h"

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 2) % 6 != 0) {
    std::fprintf(stderr, "usage: png_probe FILE (X Y R G B TOLERANCE)...\n");
    return 2;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  if (!engine::render::ReadPng(argv[1], w, h, rgba)) {
    std::fprintf(stderr, "png_probe: cannot read %s\n", argv[1]);
    return 1;
  }
  int failures = 0;
  for (int i = 2; i + 5 < argc; i += 6) {
    int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
    int want[3] = {std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), std::atoi(argv[i + 4])};
    int tol = std::atoi(argv[i + 5]);
    if (x < 0 || y < 0 || x >= w || y >= h) {
      std::fprintf(stderr, "pixel (%d, %d) is outside the %dx%d image\n", x, y, w, h);
      ++failures;
      continue;
    }
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    for (int k = 0; k < 3; ++k) {
      if (std::abs(p[k] - want[k]) > tol) {
        std::fprintf(stderr, "pixel (%d, %d) is %d %d %d, expected %d %d %d (+-%d)\n", x, y, p[0],
                     p[1], p[2], want[0], want[1], want[2], tol);
        ++failures;
        break;
      }
    }
  }
  std::printf("%s: %d pixel checks failed\n", argv[1], failures);
  return failures ? 1 : 0;
}
