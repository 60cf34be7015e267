#include "PickerMath.h"

#include <gtest/gtest.h>

namespace {

TEST(PickerMathTest, CmyValuesAndSliders) {
    EXPECT_FALSE(CmyValueAccepted(300));
    EXPECT_FALSE(CmyValueAccepted(-1));
    EXPECT_TRUE(CmyValueAccepted(255));
    EXPECT_EQ(CmyPercentage(128), 50);
    EXPECT_EQ(CmyPercentage(255), 100);
    EXPECT_EQ(CmyFillEnd(255, 290), 295);
    EXPECT_EQ(CmyFillEnd(0, 290), 5);
    EXPECT_EQ(CmyColorRef(255, 0, 0), 0xFFFF00u); // no red left

    int value = -1;
    ASSERT_TRUE(CmySliderValue(295, 290, false, value));
    EXPECT_EQ(value, 255);
    ASSERT_TRUE(CmySliderValue(1000, 290, false, value));
    EXPECT_EQ(value, 255);
    ASSERT_TRUE(CmySliderValue(150, 290, false, value));
    EXPECT_EQ(value, 145 * 255 / 290);
    // A vertical slider counts from its bottom.
    ASSERT_TRUE(CmySliderValue(5, 140, true, value));
    EXPECT_EQ(value, 255);
    ASSERT_TRUE(CmySliderValue(145, 140, true, value));
    EXPECT_EQ(value, 0);
    // A slider of no length takes no value.
    value = 7;
    EXPECT_FALSE(CmySliderValue(5, 0, false, value));
    EXPECT_FALSE(CmySliderValue(5, -4, true, value));
    EXPECT_EQ(value, 7);
}

TEST(PickerMathTest, HlsClamps) {
    struct Case {
        int in, hue, percent;
    };
    const Case cases[] = {{361, 359, 100}, {360, 360, 100}, {-5, 0, 0}, {150, 150, 100},
                          {-3, 0, 0},      {42, 42, 42},    {0, 0, 0},  {100, 100, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClampPickerHue(c.in), c.hue) << c.in;
        EXPECT_EQ(ClampPickerPercent(c.in), c.percent) << c.in;
    }
}

TEST(PickerMathTest, DiscAndLightnessArea) {
    EXPECT_EQ(HlsDiscRadius(30), 44); // side 90, even
    EXPECT_EQ(HlsDiscRadius(31), 46); // side 93, odd
    EXPECT_EQ(HlsAngle(0, 0), 180);
    EXPECT_EQ(HlsAngle(10, 0), 0);
    EXPECT_EQ(HlsAngle(0, -10), 90); // up on the screen
    EXPECT_EQ(HlsAngle(-10, 0), 180);
    EXPECT_EQ(HlsAngle(0, 10), 270);
    EXPECT_EQ(HlsAngle(10, 0.0001), 359);

    int sat = -1;
    ASSERT_TRUE(HlsDiscSaturation(22, 0, 44, sat));
    EXPECT_EQ(sat, 50);
    ASSERT_TRUE(HlsDiscSaturation(44, 44, 44, sat));
    EXPECT_EQ(sat, 100);
    int lig = -1;
    ASSERT_TRUE(HlsLightnessAt(0, 44, lig));
    EXPECT_EQ(lig, 100);
    ASSERT_TRUE(HlsLightnessAt(44, 44, lig));
    EXPECT_EQ(lig, 50);
    ASSERT_TRUE(HlsLightnessAt(200, 44, lig));
    EXPECT_EQ(lig, 0);
    // A disc of no radius divides by nothing: no value.
    EXPECT_FALSE(HlsDiscSaturation(1, 1, 0, sat));
    EXPECT_FALSE(HlsLightnessAt(1, -1, lig));
    EXPECT_EQ(HlsDiscRadius(0), -1);
}

TEST(PickerMathTest, UnionTriangle) {
    THlsUnionLayout layout;
    layout.Compute(104, 120); // side 100
    EXPECT_EQ(layout.Side, 100);
    EXPECT_EQ(layout.Outer, 50);
    EXPECT_EQ(layout.Inner, 40);
    EXPECT_EQ(layout.HalfSide, 34); // trunc(sqrt(1600 - 400) - 0.5)
    EXPECT_EQ(layout.Top, 30);
    EXPECT_EQ(layout.Apex, 90);
    EXPECT_EQ(layout.Centre(), QPoint(52, 52));
    layout.Compute(105, 105); // odd: side 100 too
    EXPECT_EQ(layout.Side, 100);

    int lig = -1, sat = -1;
    // The top side's left corner is white, its right corner black.
    ASSERT_TRUE(layout.TrianglePoint(52 - 34, 32, lig, sat));
    EXPECT_EQ(lig, 100);
    EXPECT_EQ(sat, 0);
    ASSERT_TRUE(layout.TrianglePoint(52 + 34, 32, lig, sat));
    EXPECT_EQ(lig, 0);
    // The apex is the pure colour.
    ASSERT_TRUE(layout.TrianglePoint(52, 92, lig, sat));
    EXPECT_EQ(lig, 50);
    EXPECT_EQ(sat, 100);
    // Outside the triangle both are kept within 0-100.
    for (const QPoint p : {QPoint(0, 0), QPoint(104, 0), QPoint(52, 104), QPoint(-50, 300)}) {
        ASSERT_TRUE(layout.TrianglePoint(p.x(), p.y(), lig, sat));
        EXPECT_TRUE(lig >= 0 && lig <= 100 && sat >= 0 && sat <= 100) << lig << " " << sat;
    }
    // Back and forth through the marker position.
    const QPoint p = layout.TrianglePointOf(50, 100);
    ASSERT_TRUE(layout.TrianglePoint(p.x(), p.y(), lig, sat));
    EXPECT_EQ(lig, 50);
    EXPECT_EQ(sat, 100);

    // Too small for a triangle: no value, nothing divided by nothing.
    layout.Compute(5, 5);
    EXPECT_FALSE(layout.TrianglePoint(2, 2, lig, sat));
}

} // namespace
