#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/atlas.h"

namespace engine::ui::testing {
namespace {

struct Size {
  int w, h;
};

// Every entry with its blank border inside the image and apart from every other.
void ExpectApartAndInside(const std::vector<AtlasRect>& rects, const Image& image) {
  for (size_t i = 0; i < rects.size(); ++i) {
    const AtlasRect& a = rects[i];
    ASSERT_GE(a.x, 1) << i;
    ASSERT_GE(a.y, 1) << i;
    ASSERT_LE(a.x + a.w + 1, image.width) << i;
    ASSERT_LE(a.y + a.h + 1, image.height) << i;
    for (size_t j = 0; j < i; ++j) {
      const AtlasRect& b = rects[j];
      const bool apart = a.x + a.w + 1 <= b.x - 1 || b.x + b.w + 1 <= a.x - 1 ||
                         a.y + a.h + 1 <= b.y - 1 || b.y + b.h + 1 <= a.y - 1;
      ASSERT_TRUE(apart) << "entries " << j << " and " << i;
    }
  }
}

TEST(UiAtlas, PacksEntriesApartAndGrowsOnlyAsFarAsTheyNeed) {
  // A menu's glyphs: two fonts at a few sizes.
  std::vector<Size> menu;
  for (int size : {13, 16, 18, 19, 23, 24, 42})
    for (int c = 0; c < 40; ++c) menu.push_back({size * (6 + c % 5) / 10, size});
  // A countdown's digits and word under a scale animation: baked at each step of the ladder,
  // growing, each size a few entries wide.
  std::vector<Size> countdown = menu;
  for (int size : {44, 49, 56, 62, 70, 78, 88, 98})
    for (int c = 0; c < 7; ++c) countdown.push_back({size * 7 / 10, size});
  struct Case {
    const char* name;
    std::vector<Size> entries;
    int height;
  };
  const Case cases[] = {
      {"one size fills rows", std::vector<Size>(300, Size{20, 24}), 256},
      {"a menu's glyphs", menu, 256},
      {"a scale animation after them", countdown, 512},
      {"blocks as wide as the image", std::vector<Size>(12, Size{UiAtlas::kWidth - 2, 40}), 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiAtlas atlas;
    atlas.DropPixels();
    std::vector<AtlasRect> rects;
    for (const Size& s : c.entries) {
      AtlasRect r;
      ASSERT_TRUE(atlas.Allocate(s.w, s.h, r));
      ASSERT_EQ(r.w, s.w);
      ASSERT_EQ(r.h, s.h);
      rects.push_back(r);
    }
    EXPECT_EQ(atlas.image().height, c.height);
    EXPECT_EQ(atlas.clear_count(), 0u);
    ExpectApartAndInside(rects, atlas.image());
  }
}

TEST(UiAtlas, ClearsAtItsLargestSizeAndPacksFromTheTopAgain) {
  UiAtlas atlas;
  atlas.DropPixels();
  AtlasRect r;
  const int tall = UiAtlas::kMaxHeight / 4;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(atlas.Allocate(UiAtlas::kWidth / 2 - 2, tall - 2, r));
  EXPECT_EQ(atlas.image().height, UiAtlas::kMaxHeight / 2);  // two side by side a row
  EXPECT_EQ(atlas.clear_count(), 0u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(atlas.Allocate(UiAtlas::kWidth / 2 - 2, tall - 2, r));
  EXPECT_EQ(atlas.clear_count(), 0u);
  ASSERT_TRUE(atlas.Allocate(8, 8, r));
  EXPECT_EQ(atlas.clear_count(), 1u);
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(r.y, 1);
  EXPECT_FALSE(atlas.Allocate(UiAtlas::kWidth, 8, r));  // no room for its border, ever
}

}  // namespace
}  // namespace engine::ui::testing
