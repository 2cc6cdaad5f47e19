/*
 * Checks HalveRgba, which shrinks an RGBA image to half its width and height, against small images
 * worked out by hand: the rounding, sizes that are odd or already 1, and the separation of the
 * channels.
 */
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine::render {
namespace {

TEST(Texture, HalvingAveragesEachBlockAndKeepsAtLeastOneTexel) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<uint8_t> pixels;  // one channel shown; all four carry it
    int out_width, out_height;
    std::vector<uint8_t> want;
  };
  const Case cases[] = {
      {"2x2: the rounded mean", 2, 2, {0, 1, 1, 1}, 1, 1, {1}},
      {"2x2: halves round up", 2, 2, {0, 0, 1, 1}, 1, 1, {1}},
      {"4x2: one block each", 4, 2, {0, 4, 8, 8, 0, 4, 8, 8}, 2, 1, {2, 8}},
      {"1x4: the single column read twice", 1, 4, {10, 20, 30, 50}, 1, 2, {15, 40}},
      {"3x1: the odd last column dropped", 3, 1, {0, 2, 255}, 1, 1, {1}},
      {"1x1 stays", 1, 1, {77}, 1, 1, {77}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rgba;
    // The same value goes into all four channels, so one short list per case describes a whole
    // image.
    for (uint8_t v : c.pixels) rgba.insert(rgba.end(), {v, v, v, v});
    std::vector<uint8_t> out;
    HalveRgba(rgba.data(), c.width, c.height, out);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.out_width) * c.out_height * 4) << c.what;
    for (size_t i = 0; i < c.want.size(); ++i)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(out[i * 4 + k], c.want[i]) << c.what << " texel " << i;
  }
}

TEST(Texture, HalvingKeepsChannelsApart) {
  // Red, green, blue and black texels, the first two opaque: each colour sums to 255, and 255 / 4
  // rounds to 64, while alpha sums to 510 and rounds to 128.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0};
  std::vector<uint8_t> out;
  HalveRgba(rgba.data(), 2, 2, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{64, 64, 64, 128}));
}

}  // namespace
}  // namespace engine::render
