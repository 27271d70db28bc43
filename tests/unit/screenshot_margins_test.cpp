// The margins that cut a gadget's rectangle out of a picture of all desktops side by side.
#include <gtest/gtest.h>

#include "gui/screenshot.h"

namespace {

struct MarginsCase {
    std::vector<ScreenshotDesktop> desktops;
    int64_t gx, gy, width, height;
    int64_t left, top, right, bottom;
    ScreenshotMargins expected;
};

class ScreenshotMarginsTest : public ::testing::TestWithParam<MarginsCase> {};

TEST_P(ScreenshotMarginsTest, LeaveTheGadgetsRectangle) {
    const MarginsCase& c = GetParam();
    EXPECT_EQ(GadgetScreenshotMargins(c.desktops, c.gx, c.gy, c.width, c.height, c.left, c.top,
                                      c.right, c.bottom),
              c.expected);
}

const ScreenshotDesktop kFullHd{0, 0, 1920, 1080};
const ScreenshotDesktop kSecond{1920, 0, 1280, 1024};
constexpr int64_t kShift = int64_t{1} << 40;
constexpr int64_t kPlace = int64_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenshotMarginsTest,
    ::testing::Values(
        // One desktop: the gadget's own rectangle.
        MarginsCase{{kFullHd}, 100, 50, 300, 200, 0, 0, 0, 0, {100, 50, 1520, 830}},
        // Two desktops side by side: a screen of 3200 x 1080.
        MarginsCase{{kFullHd, kSecond}, 100, 50, 300, 200, 0, 0, 0, 0, {100, 50, 2800, 830}},
        // A negative top shifts the rectangle up and keeps its size.
        MarginsCase{{kFullHd}, 100, 50, 300, 200, 0, -20, 0, 0, {100, 30, 1520, 850}},
        // A negative right widens it.
        MarginsCase{{kFullHd}, 100, 50, 300, 200, 0, 0, -20, 0, {100, 50, 1500, 830}},
        // A desktop left of or above the origin moves the picture's origin there.
        MarginsCase{{kFullHd, {-1280, -100, 1280, 1024}},
                    100,
                    50,
                    300,
                    200,
                    0,
                    0,
                    0,
                    0,
                    {1380, 150, 1520, 730}},
        // The ends of 64 bits: a shift is held at 2^40 and a place or size at 2^32, so no sum
        // leaves 64 bits and the margins still cut everything away.
        MarginsCase{{kFullHd},
                    100,
                    50,
                    300,
                    200,
                    INT64_MAX,
                    INT64_MIN,
                    INT64_MIN,
                    INT64_MAX,
                    {kShift + 100, -kShift + 50, -kShift + 1920 - kShift - 100 - 300,
                     kShift + 1080 + kShift - 50 - 200}},
        MarginsCase{{{INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN}},
                    INT64_MAX,
                    INT64_MIN,
                    INT64_MIN,
                    INT64_MAX,
                    0,
                    0,
                    0,
                    0,
                    {2 * kPlace, -kPlace, 0, 0}}));

}  // namespace
