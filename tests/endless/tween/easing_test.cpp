/*
 * Checks ApplyEasing against a table of known points, one GoogleTest case per row. The rows cover
 * the end points of each curve listed, at least one point between them, and values outside the
 * enumeration.
 */
#include "endless/tween/easing.h"

#include <gtest/gtest.h>

namespace SimpleTween {
namespace {

struct EaseCase {
  Easing ease;
  float t;
  float expected;
};

// Adds nothing to the base; it ties the test body to the table below.
class EasingValues : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EasingValues, MatchTheCurve) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(ApplyEasing(c.ease, c.t), c.expected, 1e-6f)
      << "ease " << static_cast<int>(c.ease) << " at t=" << c.t;
}

// The midpoints can be worked out by hand: EaseIn gives 0.5 cubed = 0.125 and EaseOut mirrors it
// as 1 - 0.125. EaseInOut at 0.25 matches 3t² - 2t³ = 0.1875 - 0.03125. The kick at 0.15 is
// halfway up its rise, and at 0.65 halfway through the remaining 70 %.
INSTANTIATE_TEST_SUITE_P(
    EndPointsAndKnownValues, EasingValues,
    ::testing::Values(
        EaseCase{Easing::EaseLinear, 0.0f, 0.0f}, EaseCase{Easing::EaseLinear, 0.25f, 0.25f},
        EaseCase{Easing::EaseLinear, 1.0f, 1.0f},  //
        EaseCase{Easing::EaseIn, 0.0f, 0.0f}, EaseCase{Easing::EaseIn, 0.5f, 0.125f},
        EaseCase{Easing::EaseIn, 1.0f, 1.0f},  //
        EaseCase{Easing::EaseOut, 0.0f, 0.0f}, EaseCase{Easing::EaseOut, 0.5f, 0.875f},
        EaseCase{Easing::EaseOut, 1.0f, 1.0f},  //
        EaseCase{Easing::EaseInOut, 0.0f, 0.0f}, EaseCase{Easing::EaseInOut, 0.25f, 0.15625f},
        EaseCase{Easing::EaseInOut, 0.5f, 0.5f}, EaseCase{Easing::EaseInOut, 1.0f, 1.0f},
        // The back curves leave [0, 1] on the way: a dip before rising, an overshoot before
        // settling.
        EaseCase{Easing::EaseInBack, 0.0f, 0.0f}, EaseCase{Easing::EaseInBack, 0.5f, -0.0875f},
        EaseCase{Easing::EaseInBack, 1.0f, 1.0f},  //
        EaseCase{Easing::EaseOutBack, 0.0f, 0.0f}, EaseCase{Easing::EaseOutBack, 0.5f, 1.0875f},
        EaseCase{Easing::EaseOutBack, 1.0f, 1.0f},
        // The kick peaks at 30 % and ends where it started.
        EaseCase{Easing::EaseKick, 0.0f, 0.0f}, EaseCase{Easing::EaseKick, 0.15f, 0.875f},
        EaseCase{Easing::EaseKick, 0.3f, 1.0f}, EaseCase{Easing::EaseKick, 0.65f, 0.5f},
        EaseCase{Easing::EaseKick, 1.0f, 0.0f},
        // A value outside the enumeration eases linearly.
        EaseCase{static_cast<Easing>(99), 0.3f, 0.3f},
        EaseCase{static_cast<Easing>(-1), 0.7f, 0.7f}));

}  // namespace
}  // namespace SimpleTween
