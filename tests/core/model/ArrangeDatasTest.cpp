/*
 * Pins how a yarn slot and a colourway pack into one code, and how yarn and texture rows are
 * filled. The code is slot * 8 + colourway + 1 with both parts from 0 to 7, so 0 stays free as the
 * answer for a pair out of range, while an unusable code unpacks to -1 and -1. A texture row is
 * written only when its end count fits an int32_t.
 */
#include "ArrangeDatas.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

struct CodeCase {
    int code;
    int slot;
    int colorway;
};

TEST(ArrangeYarnCode, NamesSlotAndColorway) {
    const CodeCase cases[] = {{1, 0, 0},   {8, 0, 7},    {9, 1, 0},     {64, 7, 7},
                              {0, -1, -1}, {65, -1, -1}, {255, -1, -1}, {-1, -1, -1}};
    for (const CodeCase& c : cases) {
        EXPECT_EQ(YarnCodeSlot(c.code), c.slot) << c.code;
        EXPECT_EQ(YarnCodeColorway(c.code), c.colorway) << c.code;
        // Only valid codes make the round trip: the pair -1, -1 packs to 0, which would not match
        // 65 or 255.
        if (c.slot >= 0) {
            EXPECT_EQ(MakeYarnCode(c.slot, c.colorway), c.code);
        }
    }
    // Every code 1..64 comes back from its slot and colourway.
    for (int code = 1; code <= 64; ++code)
        EXPECT_EQ(MakeYarnCode(YarnCodeSlot(code), YarnCodeColorway(code)), code);
    EXPECT_EQ(MakeYarnCode(8, 0), 0);
    EXPECT_EQ(MakeYarnCode(0, 8), 0);
    EXPECT_EQ(MakeYarnCode(-1, 0), 0);
}

TEST(ArrangeRows, YarnRowNewRowAndCopies) {
    YarnArrayRow row;
    EXPECT_EQ(row.YarnCode, 0);
    EXPECT_EQ(row.RepeatCount, 1);
    EXPECT_EQ(row.Spare, 0);
    EXPECT_EQ(row.Reserved, 0);
    EXPECT_EQ(row.SuckerStripe, 0);
    row.YarnCode = MakeYarnCode(2, 3);
    row.RepeatMode = rmCenter;
    row.StripeWidth = 0.625;
    row.ThreadCount = 40;
    row.DensityPerInch = 64.0;
    row.SuckerStripe = 1;
    std::vector<YarnArrayRow> rows{row};
    const YarnArrayRow copy = rows[0];
    rows[0].ThreadCount = 1;
    EXPECT_EQ(copy.ThreadCount, 40);
    // Slot 2 and colourway 3 give 2 * 8 + 3 + 1 = 20.
    EXPECT_EQ(copy.YarnCode, 20);
    EXPECT_EQ(copy.RepeatMode, rmCenter);
}

TEST(ArrangeRows, TextureRowEndsAreWidthTimesRepeats) {
    TextureArrayRow row;
    ASSERT_TRUE(MakeTextureArrayRow(2, 3, 8, row));
    EXPECT_EQ(row, (TextureArrayRow{2, 3, 24}));
    ASSERT_TRUE(MakeTextureArrayRow(1, 0, 8, row));
    EXPECT_EQ(row.EndCount, 0);
}

TEST(ArrangeRows, TextureRowCountsThatDoNotFitAreRefused) {
    TextureArrayRow row{1, 2, 3};
    EXPECT_FALSE(MakeTextureArrayRow(1, std::numeric_limits<int32_t>::max(), 32767, row));
    EXPECT_FALSE(MakeTextureArrayRow(1, -1, 8, row));
    EXPECT_FALSE(MakeTextureArrayRow(1, 2, -8, row));
    // A refusal leaves the caller's row as it was.
    EXPECT_EQ(row, (TextureArrayRow{1, 2, 3}));
    // The largest that fits.
    ASSERT_TRUE(MakeTextureArrayRow(1, 65538, 32767, row));
    // 65538 * 32767 is 2147483646, one below the int32_t maximum, so one more repeat would
    // overflow.
    EXPECT_EQ(row.EndCount, 65538 * 32767);
}

} // namespace
