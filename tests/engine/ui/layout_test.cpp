/*
 * Checks where widget rectangles land on screen, and that they follow later changes. The
 * parameterized suite builds one canvas tree per screen size and compares screen_rect() with
 * values worked out by hand from the screen size and the canvas scale. The plain tests cover how
 * that scale is chosen and how a change reaches the vertices in the UI system's draw lists.
 * Rectangles and scales are read straight after a change, while draw lists are read after a
 * Frame().
 */
#include <cmath>

#include "engine/ui/layout.h"
#include "ui_fixture.h"

namespace engine::ui::testing {
namespace {

// The name becomes the suffix of the generated test name, so GoogleTest needs it to be unique and
// made of letters, digits and underscores.
struct ScreenCase {
  const char* name;
  int width, height;
};

class Anchors : public UiTest, public ::testing::WithParamInterface<ScreenCase> {};

// Rectangles are packed as x, y for the top-left corner and z, w for width and height, in screen
// pixels.
void ExpectRect(const Vec4& actual, const Vec4& expected, const char* what) {
  const float tol = 0.01f;
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
  EXPECT_NEAR(actual.w, expected.w, tol) << what;
}

TEST_P(Anchors, PlaceWidgetsByTheirAnchorsAtEveryScreen) {
  const ScreenCase& c = GetParam();
  SetScreen(c.width, c.height);
  // Anchors and positions count y upwards, screen_rect() counts it downwards: TopLeft, with anchor
  // y 1 and position y -20, ends up 20 units below the top edge.
  Load(std::string("[") +
       Widget("Canvas",
              R"({"type": "Canvas", "settings": {"referenceResolution": [1280, 720],
                  "matchWidthOrHeight": 0.5}})",
              R"("sizeDelta": [0, 0])",
              Widget("TopLeft", "",
                     R"("anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                        "anchoredPosition": [20, -20], "sizeDelta": [200, 80])") +
                  "," +
                  Widget("BottomRight", "",
                         R"("anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                            "anchoredPosition": [-10, 10], "sizeDelta": [100, 50])") +
                  "," +
                  Widget("Centre", "", R"("sizeDelta": [300, 100])") + "," +
                  Widget("Panel", "",
                         R"("anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40])",
                         Widget("HalfRight", "",
                                R"("anchorMin": [0.5, 0], "anchorMax": [1, 1],
                                   "sizeDelta": [0, 0])")) +
                  "," +
                  Widget("Scaled", "", R"("sizeDelta": [100, 40])",
                         Widget("Inner", "",
                                R"("anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                   "sizeDelta": [10, 10], "anchoredPosition": [5, 5])"))) +
       "]");
  // Set after Load() has run its frame and with no frame following, so screen_rect() has to take
  // in the current scale when it is called.
  Obj("Canvas/Scaled")->transform().set_local_scale({2, 2, 1});

  const float W = static_cast<float>(c.width), H = static_cast<float>(c.height);
  // A match of 0.5 gives the geometric mean of the two ratios. For 1024x768 they are 0.8 and
  // 1.067, so s is about 0.924; an arithmetic mean would give 0.933.
  const float s = std::exp2(0.5f * std::log2(W / 1280) + 0.5f * std::log2(H / 720));
  EXPECT_NEAR(Get<Canvas>("Canvas")->current_scale(), s, 1e-4f);
  ExpectRect(Get<RectTransform>("Canvas/TopLeft")->screen_rect(), {20 * s, 20 * s, 200 * s, 80 * s},
             "top-left");
  // The right edge sits 10 units in from the screen's and the widget is 100 wide, so its left is W
  // - 110 * s; likewise 10 + 50 units up gives H - 60 * s.
  ExpectRect(Get<RectTransform>("Canvas/BottomRight")->screen_rect(),
             {W - 110 * s, H - 60 * s, 100 * s, 50 * s}, "bottom-right");
  ExpectRect(Get<RectTransform>("Canvas/Centre")->screen_rect(),
             {W / 2 - 150 * s, H / 2 - 50 * s, 300 * s, 100 * s}, "centre");
  // With stretched anchors sizeDelta is added to the parent's size: -40 takes 20 units off either
  // side, giving 1240 by 680 at 1280x720.
  ExpectRect(Get<RectTransform>("Canvas/Panel")->screen_rect(),
             {20 * s, 20 * s, W - 40 * s, H - 40 * s}, "stretched panel");
  // Anchors refer to the parent panel, not the screen. The panel's middle is 20 * s + (W - 40 * s)
  // / 2, which is W / 2.
  ExpectRect(Get<RectTransform>("Canvas/Panel/HalfRight")->screen_rect(),
             {W / 2, 20 * s, (W - 40 * s) / 2, H - 40 * s}, "right half of the panel");
  // Scale 2 about the centre pivot doubles the rectangle and the units of its children.
  ExpectRect(Get<RectTransform>("Canvas/Scaled")->screen_rect(),
             {W / 2 - 100 * s, H / 2 - 40 * s, 200 * s, 80 * s}, "scaled");
  // Measured from the lower-left corner of Scaled, the offset of 5 becomes 10 and the size of 10
  // becomes 20. The top is therefore 10 + 20 = 30 units above that corner: at 1280x720 the
  // rectangle starts at (550, 370).
  ExpectRect(Get<RectTransform>("Canvas/Scaled/Inner")->screen_rect(),
             {W / 2 - 100 * s + 10 * s, H / 2 + 40 * s - 30 * s, 20 * s, 20 * s}, "inside scaled");

  // Every corner widget stays fully on screen.
  for (const char* path : {"Canvas/TopLeft", "Canvas/BottomRight", "Canvas/Centre"}) {
    Vec4 r = Get<RectTransform>(path)->screen_rect();
    EXPECT_GE(r.x, 0) << path;
    EXPECT_GE(r.y, 0) << path;
    EXPECT_LE(r.x + r.z, W + 0.01f) << path;
    EXPECT_LE(r.y + r.w, H + 0.01f) << path;
  }
}

// The first screen equals the reference, so s is 1, and the last doubles it exactly; the other
// three have different proportions, so their width and height ratios disagree.
INSTANTIATE_TEST_SUITE_P(Screens, Anchors,
                         ::testing::Values(ScreenCase{"hd_16x9", 1280, 720},
                                           ScreenCase{"tablet_4x3", 1024, 768},
                                           ScreenCase{"phone_19_5x9", 2340, 1080},
                                           ScreenCase{"small_phone", 800, 480},
                                           ScreenCase{"qhd", 2560, 1440}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, CanvasScaleFollowsWidthHeightOrAConstant) {
  SetScreen(2560, 1080);  // twice as wide, 1.5 times as tall as the reference
  Load(std::string("[") + Widget("C", R"({"type": "Canvas", "settings": {"matchWidthOrHeight": 0}})") + "]");
  Canvas* c = Get<Canvas>("C");
  EXPECT_NEAR(c->current_scale(), 2.0f, 1e-5f);
  // No frame runs between these changes and the reads, so current_scale() has to work from the
  // present field values. Match 0 took the width, 2560 / 1280; match 1 takes the height, 1080 /
  // 720.
  c->match_width_or_height = 1;
  EXPECT_NEAR(c->current_scale(), 1.5f, 1e-5f);
  c->scale_mode = CanvasScaleMode::kConstantPixelSize;
  c->scale_factor = 3;
  EXPECT_NEAR(c->current_scale(), 3.0f, 1e-5f);
}

TEST_F(UiTest, LayoutFollowsScreenResizesAndSettingChanges) {
  Load(std::string("[") +
       Widget("C", R"({"type": "Canvas", "settings": {"matchWidthOrHeight": 1}})", "",
              Widget("Bar", R"({"type": "Image"})",
                     R"("anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                        "sizeDelta": [0, 60])")) +
       "]");
  EXPECT_EQ(ui.draw_lists().size(), 1u);
  SetScreen(800, 480);
  Frame();
  const DrawList& list = *ui.draw_lists()[0];
  // One image makes one quad. Vertex 2 is its bottom-right corner, so it shows both the stretched
  // width and the scaled height of a bar that hangs from the top edge.
  ASSERT_EQ(list.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(list.vertices[2].position.x, 800);
  EXPECT_FLOAT_EQ(list.vertices[2].position.y, 40);  // 60 units at scale 480 / 720
  // At the same scale of 480 / 720, 120 units make 80 pixels. The draw list is fetched again after
  // the frame instead of relying on the earlier reference.
  Get<RectTransform>("C/Bar")->size_delta.y = 120;
  Frame();
  EXPECT_FLOAT_EQ(ui.draw_lists()[0]->vertices[2].position.y, 80);
}

}  // namespace
}  // namespace engine::ui::testing
