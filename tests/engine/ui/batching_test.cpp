/*
 * Checks the draw lists the UI fills from scenes written as JSON: how many there are, in which
 * order, and what positions and colours their vertices carry. Load already leaves lists to read,
 * while a later change to a widget reaches them through the next Frame, so the tests alternate
 * edits, frames and checks. The counters of refreshed graphics and rebuilt canvases describe the
 * latest frame alone. One test needs no scene and reads the pixels of a generated mask.
 */
#include <set>

#include "engine/ui/shapes.h"
#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

TEST_F(UiTest, PanelsAndTextShareOneDrawCommandAndRebuildOnlyWhatChanged) {
  std::string labels;
  for (int i = 0; i < 50; ++i)
    labels += (i ? "," : "") + Widget("L" + std::to_string(i),
                                      R"({"type": "Text", "settings": {"text": "label"}})",
                                      R"("sizeDelta": [200, 30])");
  Load("[" +
       Widget("C", R"({"type": "Canvas"})", "",
              Widget("Panel", R"({"type": "Image", "settings": {"cornerRadius": 16}})",
                     R"("sizeDelta": [400, 300])") +
                  "," + labels) +
       "]");
  ASSERT_EQ(ui.draw_lists().size(), 1u);
  const DrawList& list = *ui.draw_lists()[0];
  ASSERT_EQ(list.commands.size(), 1u);
  EXPECT_EQ(list.commands[0].texture, &UiAtlas::Of(engine).image());
  EXPECT_EQ(list.commands[0].index_count, list.indices.size());
  // A quad takes four vertices and six indices, so ten quads would give 60 * 4 = 40 * 6 = 240 on
  // both sides.
  EXPECT_EQ(list.indices.size() * 4, list.vertices.size() * 6);  // quads only

  // Nothing has changed since Load, so an idle frame must do no work; the zeros also show that the
  // counts below come from the single edit before each frame.
  Frame();
  EXPECT_EQ(ui.graphics_refreshed(), 0);
  EXPECT_EQ(ui.canvases_rebuilt(), 0);
  Get<Text>("C/L7")->text = "changed";
  Frame();
  EXPECT_EQ(ui.graphics_refreshed(), 1);
  Obj("C/L8")->SetActive(false);
  Frame();
  EXPECT_EQ(ui.canvases_rebuilt(), 1);
}

TEST_F(UiTest, WithoutBatchingNothingIsBuiltUntilItIsTurnedBackOn) {
  // A headless run: the canvases are laid out (a click still finds its widget) but no quad is
  // built and no list is filled; turned back on, the next frame draws everything.
  ui.set_batching(false);
  // Batching must be off before this call, since loading alone would otherwise fill a list.
  Load("[" +
       Widget("C", R"({"type": "Canvas"})", "",
              Widget("Panel", R"({"type": "Image"}, {"type": "Button"})",
                     R"("sizeDelta": [400, 300])") +
                  "," +
              Widget("Label", R"({"type": "Text", "settings": {"text": "label"}})",
                     R"("sizeDelta": [200, 30], "anchoredPosition": [0, 300])")) +
       "]");
  Frame();
  EXPECT_TRUE(ui.draw_lists().empty());
  EXPECT_EQ(ui.graphics_refreshed(), 0);
  EXPECT_EQ(ui.Raycast(Centre("C/Panel")).object, Obj("C/Panel"));
  ui.set_batching(true);
  Frame();
  ASSERT_EQ(ui.draw_lists().size(), 1u);
  // Two graphics are built, the panel's image and the label's text; the button adds none of its
  // own.
  EXPECT_EQ(ui.graphics_refreshed(), 2);
  EXPECT_FALSE(ui.draw_lists()[0]->vertices.empty());
}

TEST_F(UiTest, RoundedPanelsAreNineSlicedAndFillClipsFromTheLeft) {
  Load("[" +
       Widget("C", R"({"type": "Canvas", "settings": {"matchWidthOrHeight": 1}})", "",
              Widget("Bar", R"({"type": "Image", "settings": {"cornerRadius": 10,
                                 "fillAmount": 0.5, "color": "#ff000080"}})",
                     R"("sizeDelta": [200, 50], "anchorMin": [0, 1], "anchorMax": [0, 1],
                        "pivot": [0, 1], "anchoredPosition": [0, 0])")) +
       "]");
  const DrawList& list = *ui.draw_lists()[0];
  // Starting at 0 makes an empty list fail the check for 100, since the loop would then not run at
  // all.
  float max_x = 0;
  for (const UiVertex& v : list.vertices) {
    max_x = std::max(max_x, v.position.x);
    EXPECT_NEAR(v.color.a, 128 / 255.0f, 1e-3f);
  }
  // The bar starts at x = 0 and is 200 wide, so half filled it ends at 0 + 200 * 0.5 = 100.
  EXPECT_NEAR(max_x, 100, 1e-3f);
  // Full: three bands of corners, edges and a middle (7 quads).
  Get<ImageGraphic>("C/Bar")->fill_amount = 1;
  Frame();
  EXPECT_EQ(ui.draw_lists()[0]->vertices.size(), 7u * 4);
  Get<ImageGraphic>("C/Bar")->fill_amount = 0;
  Frame();
  EXPECT_TRUE(ui.draw_lists()[0]->vertices.empty());
}

TEST(Shapes, RoundedMaskIsSolidInsideAndClearOutsideTheCorners) {
  Image m = MakeRoundedRectMask(64, 32, 12);
  ASSERT_EQ(m.channels, 1);
  // Rows follow each other with one byte per pixel, which the channel check above ensures; (63,
  // 31) becomes 31 * 64 + 63 = 2047, the last of 2048 bytes.
  auto at = [&](int x, int y) { return m.pixels[static_cast<size_t>(y) * m.width + x]; };
  EXPECT_EQ(at(32, 16), 255);
  EXPECT_EQ(at(0, 16), 255);  // straight edge
  EXPECT_EQ(at(0, 0), 0);     // cut corner
  EXPECT_EQ(at(63, 31), 0);
  // The set keeps each distinct value once. A hard edge would leave just 0 and 255, so more than
  // four means at least three shades in between.
  std::set<int> levels(m.pixels.begin(), m.pixels.end());
  EXPECT_GT(levels.size(), 4u);  // anti-aliased edge
}

TEST_F(UiTest, CanvasesDrawInSortOrder) {
  // The canvas with the higher order is written first, so plain scene order would fail here.
  Load("[" + Widget("Top", R"({"type": "Canvas", "settings": {"sortOrder": 5}})", "",
                    Widget("P", R"({"type": "Image", "settings": {"color": [0, 0, 1]}})")) +
       "," + Widget("Low", R"({"type": "Canvas", "settings": {"sortOrder": -1}})", "",
                    Widget("P", R"({"type": "Image", "settings": {"color": [1, 0, 0]}})")) +
       "]");
  ASSERT_EQ(ui.draw_lists().size(), 2u);
  EXPECT_EQ(ui.draw_lists()[0]->vertices[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(ui.Raycast({640, 360}).object, Obj("Top/P"));  // the top canvas takes the ray
}

TEST_F(UiTest, CanvasesOfOneSortOrderDrawInSceneOrder) {
  auto canvas = [&](const char* name, int order, const char* color) {
    return Widget(name, R"({"type": "Canvas", "settings": {"sortOrder": )" + std::to_string(order) +
                            "}}",
                  "", Widget("P", R"({"type": "Image", "settings": {"color": )" +
                                      std::string(color) + "}}"));
  };
  Load("[" + canvas("A", 2, "[1, 0, 0]") + "," + canvas("B", 0, "[0, 1, 0]") + "," +
       canvas("C", 2, "[0, 0, 1]") + "," + canvas("D", 0, "[1, 1, 0]") + "]");
  ASSERT_EQ(ui.draw_lists().size(), 4u);
  const Color expected[] = {{0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};  // B D A C
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(ui.draw_lists()[i]->vertices[0].color, expected[i]) << i;
}

}  // namespace
}  // namespace engine::ui::testing

namespace engine::ui::testing {
namespace {

TEST_F(UiTest, AWidgetTurnsAboutItsPivotWithItsZRotation) {
  SetScreen(1280, 720);
  Load("[" +
       Widget("C", R"({"type": "Canvas"})", "",
              Widget("Needle", R"({"type": "Image"})",
                     R"("sizeDelta": [10, 100], "pivot": [0.5, 0])")) +
       "]");
  auto bounds = [this] {
    const DrawList& list = *ui.draw_lists()[0];
    Vec2 lo(1e9f), hi(-1e9f);
    for (const UiVertex& v : list.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    // Packed as least x, least y, greatest x, greatest y, so z - x is the width and w - y the
    // height.
    return Vec4(lo, hi);
  };
  // Taken before the turn, because its middle in x is the pivot's x that the last check needs.
  Vec4 upright = bounds();
  EXPECT_NEAR(upright.w - upright.y, 100, 1.0);  // tall and thin
  // A quarter turn counter-clockwise about the pivot at the bottom: the needle points left.
  Obj("C/Needle")->transform().set_local_euler_angles({0, 0, 90});
  Frame();
  Vec4 turned = bounds();
  EXPECT_NEAR(turned.z - turned.x, 100, 1.0);  // now wide and low
  EXPECT_NEAR(turned.w - turned.y, 10, 1.0);
  EXPECT_NEAR(turned.z, (upright.x + upright.z) / 2, 1.0);  // it ends at the pivot
}

}  // namespace
}  // namespace engine::ui::testing
