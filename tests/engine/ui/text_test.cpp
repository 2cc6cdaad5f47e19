/*
 * Checks text from glyph baking up to the Text component. The TextLayoutTest cases call the
 * measuring and layout functions directly on a 20 pixel face, with no engine running. The UiTest
 * cases load a canvas with a label and watch how the canvas scale or an animated object scale
 * changes the baked size. The Fonts cases pin down the choice of baked size and the messages for
 * files that can't be loaded.
 */
#include <cmath>
#include <tuple>

#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"
#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use face without a
  // null check.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadDefaultFonts(error)) << error;
    face = &DefaultFont()->Face(atlas, 20);
  }
  float Width(const char* s) { return MeasureText(s, *face, 0).x; }
  UiAtlas atlas;
  FontFace* face = nullptr;
};

// Both atlases receive the same requests in the same order, so the glyphs must land at equal
// positions as well as have equal sizes. This keeps layout independent of whether pixels are kept.
TEST_F(TextLayoutTest, AnAtlasWithoutPixelsPacksGlyphsAndMeasuresTextTheSame) {
  UiAtlas bare;
  bare.DropPixels();
  FontFace& same = DefaultFont()->Face(bare, 20);
  for (const char* text : {"Hello", "LAP 3/3  01:23.45", "WWWW iiii"}) {
    EXPECT_EQ(MeasureText(text, same, 0), MeasureText(text, *face, 0)) << text;
    for (const char* c = text; *c; ++c) {
      // The cast keeps a character code from turning negative where char is signed. The texts are
      // plain ASCII, so one byte is one character.
      const Glyph& a = same.GetGlyph(static_cast<uint8_t>(*c));
      const Glyph& b = face->GetGlyph(static_cast<uint8_t>(*c));
      EXPECT_EQ(std::tie(a.x0, a.y0, a.w, a.h, a.atlas.x, a.atlas.y),
                std::tie(b.x0, b.y0, b.w, b.h, b.atlas.x, b.atlas.y))
          << *c;
    }
  }
  EXPECT_TRUE(bare.image().patches.empty());
  // The height comes from packing, so it must match even though the bare atlas holds no bitmaps.
  EXPECT_EQ(bare.image().height, atlas.image().height);
  EXPECT_FALSE(atlas.image().patches.empty());  // the glyphs' bitmaps, bound for the GPU
}

TEST_F(TextLayoutTest, MeasuresOneLineAndStacksLines) {
  const Vec2 one = MeasureText("Hello", *face, 0);
  EXPECT_GT(one.x, 20);
  EXPECT_NEAR(one.y, face->ascent() - face->descent(), 1e-3f);
  // A second line adds line_height(), which need not equal ascent minus descent, the height of a
  // single line.
  EXPECT_NEAR(MeasureText("Hello\nHello", *face, 0).y, one.y + face->line_height(), 1e-3f);
  EXPECT_NEAR(MeasureText("Hello   ", *face, 0).x, one.x, 1e-3f);  // trailing blanks don't count
  // Empty text has no height either; it doesn't count as one blank line.
  EXPECT_EQ(MeasureText("", *face, 0), Vec2(0, 0));
  EXPECT_GT(Width("WWWW"), Width("iiii"));  // proportional, not fixed-width
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksWordsLongerThanTheBox) {
  struct Case {
    const char* text;
    float width;  // in multiples of Width("aaa bbb")
    std::vector<std::string> lines;
  };
  const float w = Width("aaa bbb");
  // At 0.7 not even two words fit, so each gets its own line. At 2.0 the whole text fits, yet a
  // newline in it still breaks the line.
  const Case cases[] = {
      {"aaa bbb ccc", 1.0f, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 0.7f, {"aaa", "bbb", "ccc"}},
      {"aaa bbb ccc", 2.0f, {"aaa bbb ccc"}},
      {"aaa\nbbb ccc", 2.0f, {"aaa", "bbb ccc"}},
      {"aaaaaaaaaaaaaaaa", 1.0f, {"", ""}},  // broken where it overflows: two lines at least
  };
  for (const Case& c : cases) {
    TextLayout layout;
    LayoutText(c.text, *face, {TextAnchor::kUpperLeft, true, 1}, {0, 0, w * c.width, 500}, layout);
    // Where a long word breaks depends on glyph widths, so the two empty strings in this case are
    // never compared; just the number of lines and the width limit are checked.
    if (std::string(c.text) == "aaaaaaaaaaaaaaaa") {
      EXPECT_GE(layout.lines.size(), 2u);
    } else {
      ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.text << " at " << c.width;
      // Lines are recognised by width. It must equal that of the expected words alone, so a space
      // at the break may not add to it.
      for (size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_NEAR(layout.lines[i].width, Width(c.lines[i].c_str()), 1e-3f) << c.text;
    }
    for (const TextLine& l : layout.lines) EXPECT_LE(l.width, w * c.width + 0.01f) << c.text;
  }
}

TEST_F(TextLayoutTest, AlignsLinesAndBlocksInTheBox) {
  // The box is x, y, width, height: it spans 100 to 500 across and 50 to 250 down, with its centre
  // at (300, 150).
  const Vec4 box{100, 50, 400, 200};
  struct Case {
    TextAnchor anchor;
    float line_centre_x;  // expected centre of the line
    float block_centre_y;
  };
  const Vec2 size = MeasureText("Mid", *face, 0);
  const Case cases[] = {
      {TextAnchor::kUpperLeft, 100 + size.x / 2, 50 + size.y / 2},
      {TextAnchor::kMiddleCenter, 300, 150},
      {TextAnchor::kLowerRight, 500 - size.x / 2, 250 - size.y / 2},
      {TextAnchor::kMiddleRight, 500 - size.x / 2, 150},
  };
  for (const Case& c : cases) {
    TextLayout layout;
    LayoutText("Mid", *face, {c.anchor, false, 1}, box, layout);
    ASSERT_EQ(layout.lines.size(), 1u);
    const TextLine& line = layout.lines[0];
    EXPECT_NEAR(line.left + line.width / 2, c.line_centre_x, 1.0f) << static_cast<int>(c.anchor);
    // Screen y runs down, so the top of the line is the baseline minus the ascent. With a single
    // line, half the measured height below that is the centre of the block.
    const float top = line.baseline - face->ascent();
    EXPECT_NEAR(top + size.y / 2, c.block_centre_y, 1.0f) << static_cast<int>(c.anchor);
  }
}

TEST_F(TextLayoutTest, GlyphsSitOnWholePixelsAtTheirBakedSize) {
  TextLayout layout;
  // The fractional origin and odd size put the centred text off the pixel grid, so whole positions
  // can come only from rounding in the layout.
  LayoutText("Crisp text", *face, {TextAnchor::kMiddleCenter, false, 1}, {0.3f, 0.7f, 333, 77},
             layout);
  ASSERT_FALSE(layout.glyphs.empty());
  const Image& image = atlas.image();
  for (const PlacedGlyph& g : layout.glyphs) {
    EXPECT_EQ(g.min.x, std::round(g.min.x));
    EXPECT_EQ(g.min.y, std::round(g.min.y));
    // One texel per pixel.
    EXPECT_NEAR((g.uv_max.x - g.uv_min.x) * image.width, g.max.x - g.min.x, 1e-3f);
    EXPECT_NEAR((g.uv_max.y - g.uv_min.y) * image.height, g.max.y - g.min.y, 1e-3f);
  }
  EXPECT_EQ(image.channels, 1);
}

// With match 1 the scale is the screen height over 720: 1 on the fixture's 1280x720 screen and 2
// at 2560x1440. The layout size is in screen pixels and doubles, while preferred_size() is in
// canvas units and stays put.
TEST_F(UiTest, TextIsBakedAtTheCanvasPixelSize) {
  Load("[" +
       Widget("C", R"({"type": "Canvas", "settings": {"matchWidthOrHeight": 1}})", "",
              Widget("Label", R"({"type": "Text", "settings": {"text": "Hg", "fontSize": 20}})",
                     R"("sizeDelta": [400, 100])")) +
       "]");
  const float small = Get<Text>("C/Label")->layout().size.y;
  SetScreen(2560, 1440);  // scale 2
  Frame();
  const float big = Get<Text>("C/Label")->layout().size.y;
  EXPECT_NEAR(big / small, 2.0f, 0.1f);
  EXPECT_NEAR(Get<Text>("C/Label")->preferred_size().y, small, 1.0f);  // in layout units
}

TEST_F(UiTest, AScaleAnimationBakesAFewFacesAndDrawsAtEachScale) {
  Load("[" +
       Widget("C", R"({"type": "Canvas", "settings": {"matchWidthOrHeight": 1}})", "",
              Widget("Label", R"({"type": "Text", "settings": {"text": "0123456789m",
                                  "fontSize": 52, "wrap": false}})",
                     R"("sizeDelta": [600, 100])")) +
       "]");
  Text* label = Get<Text>("C/Label");
  const float rest_height = label->layout().size.y;
  // Counted after the first frame, so the label's resting face is already included and the later
  // difference is what the animation added.
  const size_t faces_at_rest = UiAtlas::Of(engine).face_count();
  // A kick: up to 1.35 and back, one frame per step, as a tween drives it.
  for (int i = 0; i <= 200; ++i) {
    // Half a sine wave: 1 at step 0, 1.35 at step 100 and 1 again at step 200. At the peak the 52
    // pixel text is wanted at about 70 pixels.
    const float s = 1 + 0.35f * std::sin(3.14159265f * i / 200);
    Obj("C/Label")->transform().set_local_scale({s, s, 1});
    Frame();
    // The drawn height must follow the scale smoothly although few sizes are baked, so glyphs of a
    // nearby face have to be stretched to fit.
    EXPECT_NEAR(label->layout().size.y / rest_height, s, 0.02f) << "step " << i;
  }
  // 201 frames pass through many sizes; baking a face for each would fill the atlas.
  EXPECT_LE(UiAtlas::Of(engine).face_count() - faces_at_rest, 3u);
  // Back at rest it draws its own face again, one texel per pixel.
  const Image& image = UiAtlas::Of(engine).image();
  for (const PlacedGlyph& g : label->layout().glyphs) {
    EXPECT_EQ(g.min.x, std::round(g.min.x));
    EXPECT_NEAR((g.uv_max.y - g.uv_min.y) * image.height, g.max.y - g.min.y, 1e-3f);
  }
  EXPECT_NEAR(label->layout().size.y, rest_height, 1e-3f);
}

// Near the rest size the result is the rest size, rounded: 52.4 gives 52 and 30.7 gives 31.
// Further off, sizes share steps, so 58 and 60 both bake at 58. Zero and negative requests fall
// back to the rest size, and extreme ones are held: 1000 gives 400, and 2 gives 4.
TEST(Fonts, BakedSizesSnapToALadderAwayFromTheRestSize) {
  struct Case {
    float wanted, rest;
    int baked;
  };
  const Case cases[] = {
      {52, 52, 52},     {52.4f, 52, 52}, {58, 52, 58},     {60, 52, 58},  // one step: 58.4
      {67.6f, 52, 66},  {26, 52, 26},    {0, 52, 52},      {-3, 52, 52},
      {1000, 300, 400}, {2, 3, 4},       {30.7f, 30.7f, 31},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BakePixelSize(c.wanted, c.rest), c.baked) << c.wanted << " at rest " << c.rest;
}

TEST(Fonts, AMissingFontFileIsOneClearError) {
  Font f;
  std::string error;
  EXPECT_FALSE(f.LoadFile("/nonexistent/Nothing.ttf", error));
  EXPECT_NE(error.find("/nonexistent/Nothing.ttf"), std::string::npos) << error;
  // On Linux this is a short text file that exists, so opening it works and the format check has
  // to refuse it.
  EXPECT_FALSE(f.LoadFile("/etc/hostname", error));
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine::ui::testing
