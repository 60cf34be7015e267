#include "ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ViewGeometry;

namespace {

TEST(ViewGeometry, ScrollClamps) {
    struct Case {
        int32_t value, control, bitmap, in, out;
        bool clamp;
        int32_t expected;
    } cases[] = {
        {10, 100, 1000, 1, 4, true, 8},    // rounded down to a multiple of ZoomOut
        {10, 100, 1000, 1, 1, true, 10},   // ZoomOut 1 leaves it
        {50, 200, 100, 1, 1, true, 0},     // a bitmap narrower than the view stays at 0
        {-7, 100, 1000, 1, 1, true, 0},    // negative becomes 0
        {990, 100, 1000, 1, 1, true, 900}, // at most bitmap - visible
        {990, 100, 1000, 4, 1, true, 975}, // visible 25 at 4/1
        {990, 100, 1000, 1, 2, true, 800}, // visible 200 at 1/2
        {-7, 100, 1000, 1, 1, false, -7},  // a view that follows a parent is not clamped
        {13, 100, 1000, 1, 4, false, 12},  // ... but still rounded
        {10, 100, 1000, 0, 0, true, 10},   // a zoom part of 0 counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampPosition(c.value, c.control, c.bitmap, c.in, c.out, c.clamp), c.expected)
            << c.value << " " << c.control << " " << c.bitmap << " " << c.in << "/" << c.out;
}

TEST(ViewGeometry, ResizedPosition) {
    EXPECT_EQ(ResizedPosition(40, 200, 100, 1, 1), 0);  // bitmap lower than the view
    EXPECT_EQ(ResizedPosition(-3, 200, 100, 1, 1), -3); // no lower clamp
    EXPECT_EQ(ResizedPosition(950, 100, 1000, 1, 1), 900);
    EXPECT_EQ(ResizedPosition(13, 100, 1000, 1, 4), 13); // no rounding
}

TEST(ViewGeometry, ZoomKeepsTheAnchorPoint) {
    // 1/1 to 4/1 about control point (100, 60) of a 400 x 300 view: the
    // positions become 75 and 45.
    EXPECT_EQ(ZoomedPosition({0, 100, 400, 2000}, 1, 1, 4, 1), 75);
    EXPECT_EQ(ZoomedPosition({0, 60, 300, 2000}, 1, 1, 4, 1), 45);
    // Back to 1/1 about the same point returns to 0.
    EXPECT_EQ(ZoomedPosition({75, 100, 400, 2000}, 4, 1, 1, 1), 0);
    // The result is clamped to the bitmap and rounded to the new ZoomOut.
    EXPECT_EQ(ZoomedPosition({1900, 200, 400, 2000}, 1, 1, 1, 4), 400);
    EXPECT_EQ(ZoomedPosition({103, 3, 400, 20000}, 1, 1, 1, 4), 92);
    EXPECT_EQ(ZoomedPosition({0, 100, 400, 50}, 1, 1, 4, 1), 0);
    // Parts of 0 are taken as 1 instead of dividing by nothing.
    EXPECT_EQ(ZoomedPosition({10, 100, 400, 2000}, 0, 0, 0, 0), 10);
}

TEST(ViewGeometry, WeaveLayoutsOfTheEdgeCases) {
    const TViewLayout none;
    // 100 rows in a 217-pixel control.
    TViewLayout l = WeaveLayout(false, 217, 100, 0, 1, 1, none);
    EXPECT_EQ(l.OffsetY, 117);
    EXPECT_EQ(l.TopRow, 0);
    l = WeaveLayout(false, 217, 100, 10, 4, 1, none);
    EXPECT_EQ(l.OffsetY, 1);            // 217 - 54 x 4
    EXPECT_EQ(l.TopRow, 100 - 10 - 54); // rows scrolled up from the bottom
    // Repeat: 10 rows at 8/1 in 217 pixels.
    l = WeaveLayout(true, 217, 10, 0, 8, 1, none);
    EXPECT_EQ(l.OffsetY, 1);
    EXPECT_EQ(l.TopRow, 0);
    EXPECT_EQ(l.RepeatPhase, 3);
    EXPECT_EQ(l.RepeatGap, 17);
    // Repeat with a bitmap higher than the view resets both.
    l = WeaveLayout(true, 217, 1000, 5, 1, 1, {0, 0, 3, 17});
    EXPECT_EQ(l.RepeatPhase, 0);
    EXPECT_EQ(l.RepeatGap, 0);
    EXPECT_EQ(l.TopRow, 1000 - 5 - 217);
    // Not repeating keeps the repeat values.
    l = WeaveLayout(false, 217, 10, 0, 8, 1, {0, 0, 3, 17});
    EXPECT_EQ(l.RepeatPhase, 3);
    // A bitmap without rows does not divide by nothing.
    l = WeaveLayout(true, 217, 0, 0, 8, 1, none);
    EXPECT_EQ(l.RepeatPhase, 0);
}

TEST(ViewGeometry, SelectLayouts) {
    TViewLayout l = SelectLayout(false, 217, 100, 20, 4, 1);
    EXPECT_EQ(l.OffsetY, 0);
    EXPECT_EQ(l.TopRow, 20);
    l = SelectLayout(true, 217, 100, 0, 1, 1);
    EXPECT_EQ(l.OffsetY, 117);
    EXPECT_EQ(l.TopRow, 0);
}

TEST(ViewGeometry, RepeatCoordinatesWrapIntoTheBitmap) {
    // Every row at or below OffsetY lands inside the bitmap, and so do
    // points above it: the remainder is never negative.
    for (int32_t y = -40; y < 217; ++y) {
        const int32_t row = RepeatRow(y, 1, 8, 1, 0, 3, 10);
        EXPECT_GE(row, 0) << y;
        EXPECT_LT(row, 10) << y;
    }
    EXPECT_EQ(RepeatRow(216, 1, 8, 1, 0, 3, 10), 9); // the bottom row shows the bottom row
    EXPECT_EQ(RepeatColumn(-1, 1, 1, 0, 10), 9);
    EXPECT_EQ(RepeatColumn(25, 1, 1, 0, 10), 5);
    EXPECT_EQ(RepeatColumn(25, 1, 1, 0, 0), 0); // no width: no division
    EXPECT_EQ(PositiveMod(-13, 5), 2);
    EXPECT_EQ(PositiveMod(13, -5), 0);
}

TEST(ViewGeometry, GridLines) {
    // Gap 1 at 5/1: a line every 5 pixels from the edge.
    EXPECT_EQ(GridLines(0, 1.0, 5, 1, 21), (std::vector<int32_t>{0, 5, 10, 15, 20}));
    // Phase 2.5 with gap 2 at 4/1: the next line is half a gap away.
    EXPECT_EQ(GridLines(2.5, 2.0, 4, 1, 20), (std::vector<int32_t>{6, 14}));
    // The repeat view draws the edge line itself.
    EXPECT_EQ(GridLines(0, 1.0, 5, 1, 16, true), (std::vector<int32_t>{5, 10, 15}));
    // Gaps or zooms that would not advance draw nothing rather than loop.
    EXPECT_TRUE(GridLines(0, 0.0, 5, 1, 100).empty());
    EXPECT_TRUE(GridLines(0, -1.0, 5, 1, 100).empty());
    EXPECT_TRUE(GridLines(0, std::nan(""), 5, 1, 100).empty());
    EXPECT_EQ(GridLines(0, 1.0, 0, 0, 3).size(), 3u);
    EXPECT_TRUE(GridLines(0, 1e-300, 1, 1, 100000).empty());
    // Shown from 5 pixels a cell on.
    EXPECT_TRUE(GridVisible(1.0, 1.0, 5, 1));
    EXPECT_FALSE(GridVisible(1.0, 1.0, 4, 1));
    EXPECT_TRUE(GridVisible(5.0, 5.0, 1, 1));
    EXPECT_FALSE(GridVisible(5.0, 4.0, 1, 1));
    EXPECT_TRUE(GridPhaseOnLine(6, 3));
    EXPECT_FALSE(GridPhaseOnLine(7, 3));
}

TEST(ViewGeometry, FramePatternsAreShiftedStripes) {
    for (int n = 0; n < 8; ++n)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                EXPECT_EQ(FramePatternBlack(n, c, r), (c + r + n) % 8 < 4);
                // Each pattern is the previous one moved by one pixel.
                if (n > 0) {
                    EXPECT_EQ(FramePatternBlack(n, c, r), FramePatternBlack(n - 1, c + 1, r));
                }
            }
}

} // namespace
