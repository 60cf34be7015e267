/*
 * Checks the row arithmetic and slot rules of a yarn arrangement against expected values worked
 * out by hand, from width and thread counts to the redyeing of 16-bit pixels. Functions that need
 * only rows run through tables of cases, and the text in `what` names the case that fails.
 * Functions that look at slots share a fixture with two undyed yarns, built anew for each test, so
 * edits to slots or rows do not carry over. Where a function changes its argument in place, the
 * test works on a copy or restores the rows before the next case.
 */
#include "YarnArrangeRows.h"

#include "Tclrutil.h"
#include "YarnArrange.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// An undyed yarn of the given colours; only its grade colours matter here.
std::unique_ptr<TYarnData> MakeYarn(int colours) {
    auto yarn = std::make_unique<TYarnData>();
    yarn->Infor.PlyCount = 1;
    for (int i = 0; i < colours; ++i) {
        TColorData c;
        // Steps of 40 keep the red values distinct for up to seven colours (0 to 240); an eighth
        // would wrap around in the uint8_t.
        c.SetNormal(uint8_t(40 * i), 0, 0);
        yarn->Infor.Colors.push_back(c);
    }
    // Comes after the loop so that all the colours are in Infor when the grade colours are built.
    yarn->BuildGradeColors();
    return yarn;
}

// The width is derived from the other two values, so the row is consistent from the start: 40
// threads at 20 per inch give 2 inches. The density must not be 0 here; such rows come from Typed.
YarnArrayRow Row(int code, int threads, double density) {
    YarnArrayRow row;
    row.YarnCode = uint8_t(code);
    row.ThreadCount = threads;
    row.DensityPerInch = density;
    row.StripeWidth = threads / density;
    return row;
}

// Takes the three values independently, so a case can start in the state just after one field was
// typed, such as width 0 with 40 threads at 20 per inch.
YarnArrayRow Typed(double width, int threads, double density) {
    YarnArrayRow row;
    row.YarnCode = 1;
    row.StripeWidth = width;
    row.ThreadCount = threads;
    row.DensityPerInch = density;
    return row;
}

YarnArrayRow WithMode(uint8_t mode, double width = 1.0, int repeat = 1, int threads = 0) {
    YarnArrayRow row = Typed(width, threads, 0);
    row.RepeatMode = mode;
    row.RepeatCount = repeat;
    return row;
}

} // namespace

TEST(RecalcRowTest, TheOtherOfWidthAndThreadsFollows) {
    struct Case {
        const char* what;
        YarnArrayRow before;
        int field;
        int mode;
        double width;
        int threads;
    };
    // Density 0 must not lead to a division: the width becomes 0 instead. In the last case 1e300 *
    // 1e10 exceeds even a double, so the limit has to be applied before the conversion to an
    // integer, which is undefined for values out of range.
    const Case cases[] = {
        {"40 threads at 20 per inch", Typed(0, 40, 20), yfThreads, imYarns, 2.0, 40},
        {"Yarns keeps 40 threads at density 10", Typed(2.0, 40, 10), yfDensity, imYarns, 4.0, 40},
        {"Length: width 2.5 at 20", Typed(2.5, 0, 20), yfWidth, imLength, 2.5, 50},
        {"Length keeps the width at 21.1", Typed(2.5, 50, 21.1), yfDensity, imLength, 2.5, 53},
        {"a width typed in Yarns mode gives threads too", Typed(1.0, 0, 33.3), yfWidth, imYarns,
         1.0, 33},
        {"a half thread rounds up", Typed(0.25, 0, 10), yfWidth, imYarns, 0.25, 3},
        {"threads at density 0 give width 0", Typed(3.0, 12, 0), yfThreads, imYarns, 0.0, 12},
        {"density 0 in Yarns mode gives width 0", Typed(3.0, 12, 0), yfDensity, imYarns, 0.0, 12},
        {"the repeat changes nothing", Typed(3.0, 12, 5), yfRepeat, imYarns, 3.0, 12},
        {"absurd widths hold the thread count at its limit", Typed(1e300, 0, 1e10), yfWidth,
         imLength, 1e300, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        YarnArrayRow row = c.before;
        RecalcRow(row, c.field, c.mode);
        EXPECT_DOUBLE_EQ(row.StripeWidth, c.width) << c.what;
        EXPECT_EQ(row.ThreadCount, c.threads) << c.what;
        // The density is an input only, so it is compared exactly, while the computed width is
        // allowed rounding error.
        EXPECT_EQ(row.DensityPerInch, c.before.DensityPerInch) << c.what;
    }
}

// A Center row is the axis of a mirrored group: the Reverse rows gathered since the previous
// Center are added once more after it. For N, R, R x2, C the width is 1 + 2 + 3 * 2 + 1 = 10, plus
// 2 + 6 for the mirrored part, which makes 18.
TEST(SideTotalsTest, ReverseRowsBeforeACenterRowCountTwice) {
    struct Case {
        const char* what;
        TYarnRowList rows;
        double width;
        int threads;
    };
    const Case cases[] = {
        {"no rows", {}, 0.0, 0},
        {"Normal rows count repeat times",
         {WithMode(rmNormal, 1.5, 2, 10), WithMode(rmNormal, 1, 1, 3)},
         4.0,
         23},
        {"N, R, R x2, C",
         {WithMode(rmNormal, 1, 1, 1), WithMode(rmReverse, 2, 1, 2), WithMode(rmReverse, 3, 2, 3),
          WithMode(rmCenter, 1, 1, 4)},
         18.0,
         1 + 2 + 6 + 4 + (2 + 6)},
        {"a second Center right after counts only itself",
         {WithMode(rmReverse, 2), WithMode(rmCenter, 1), WithMode(rmCenter, 5)},
         2 + 1 + 2 + 5,
         0},
        {"Reverse rows without a Center after them count once",
         {WithMode(rmReverse, 2), WithMode(rmNormal, 1)},
         3.0,
         0},
        {"only the Reverse rows since the last Center count again",
         {WithMode(rmReverse, 1), WithMode(rmCenter, 1), WithMode(rmReverse, 4),
          WithMode(rmCenter, 1)},
         1 + 1 + 1 + 4 + 1 + 4,
         0},
    };
    for (const Case& c : cases) {
        const YarnSideTotals totals = SideTotals(c.rows);
        EXPECT_DOUBLE_EQ(totals.Width, c.width) << c.what;
        EXPECT_EQ(totals.Threads, c.threads) << c.what;
    }
    // Thread sums beyond 32 bits stay at the limit.
    const TYarnRowList huge = {WithMode(rmNormal, 1, 1 << 20, 1 << 20),
                               WithMode(rmNormal, 1, 1 << 20, 1 << 20)};
    // Each row alone holds 2^20 * 2^20 = 2^40 threads, so the product of count and repeat must not
    // be formed in 32 bits before the limit is applied.
    EXPECT_EQ(SideTotals(huge).Threads, std::numeric_limits<int32_t>::max());
}

// A click takes Normal to Reverse, Reverse to Center and Center to Normal. Center is skipped, and
// Reverse goes straight to Normal, when there is no row above or when the row above or below is
// itself a Center.
TEST(ClickedRepeatModeTest, ModesCycleByTheRowAbove) {
    struct Case {
        const char* what;
        TYarnRowList rows;
        int index;
        uint8_t mode;
    };
    const Case cases[] = {
        {"first row Normal", {WithMode(rmNormal)}, 0, rmReverse},
        {"first row Reverse", {WithMode(rmReverse)}, 0, rmNormal},
        {"first row Center", {WithMode(rmCenter)}, 0, rmNormal},
        {"after Normal: Normal", {WithMode(rmNormal), WithMode(rmNormal)}, 1, rmReverse},
        {"after Normal: Reverse", {WithMode(rmNormal), WithMode(rmReverse)}, 1, rmCenter},
        {"after Normal: Center", {WithMode(rmNormal), WithMode(rmCenter)}, 1, rmNormal},
        {"after Reverse: Reverse", {WithMode(rmReverse), WithMode(rmReverse)}, 1, rmCenter},
        {"after Center: Normal", {WithMode(rmCenter), WithMode(rmNormal)}, 1, rmReverse},
        {"after Center: Reverse", {WithMode(rmCenter), WithMode(rmReverse)}, 1, rmNormal},
        {"never a Center above a Center",
         {WithMode(rmNormal), WithMode(rmReverse), WithMode(rmCenter)},
         1,
         rmNormal},
        {"an unknown mode above leaves the row", {WithMode(7), WithMode(rmReverse)}, 1, rmReverse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClickedRepeatMode(c.rows, c.index), c.mode) << c.what;
}

TEST(ClickedRepeatModeTest, ThreeClicksOnASecondNormalRowComeBackToNormal) {
    TYarnRowList rows = {WithMode(rmNormal), WithMode(rmNormal)};
    std::vector<uint8_t> seen;
    for (int i = 0; i < 3; ++i) {
        // The function only returns the new mode; it has to be stored in the row for the next
        // click to start from it.
        rows[1].RepeatMode = ClickedRepeatMode(rows, 1);
        seen.push_back(rows[1].RepeatMode);
    }
    EXPECT_EQ(seen, (std::vector<uint8_t>{rmReverse, rmCenter, rmNormal}));
}

// Slot 0 offers colourways 0 and 2 at full density 40, slot 1 offers colourway 0 at 20, and the
// slots after them are empty. The tests rely on these gaps for their negative cases.
class SlotRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Put(0, MakeYarn(2));
        Put(1, MakeYarn(1));
        arrange.Slots[0].Colorways[2] = arrange.Slots[0].Yarn->GradeColors;
        arrange.Slots[0].FullDensity = 40;
        arrange.Slots[1].FullDensity = 20;
    }
    void Put(int slot, std::unique_ptr<TYarnData> yarn) {
        // The colours must be read before the next line moves the yarn away and leaves the pointer
        // null.
        arrange.Slots[size_t(slot)].Colorways[0] = yarn->GradeColors;
        arrange.Slots[size_t(slot)].Yarn = std::move(yarn);
        ++arrange.YarnCount;
    }
    TYarnArrange arrange;
};

// A code is slot * 8 + colourway + 1, so slot 0 with colourway 2 is 3 and the valid codes run from
// 1 to 64. That makes 0 and 65 the nearest values outside the range.
TEST_F(SlotRowsTest, CodesInUseFollowTheSlotsAndColourways) {
    EXPECT_TRUE(IsYarnCodeInUse(arrange, MakeYarnCode(0, 0)));
    EXPECT_TRUE(IsYarnCodeInUse(arrange, MakeYarnCode(0, 2)));
    EXPECT_FALSE(IsYarnCodeInUse(arrange, MakeYarnCode(0, 1)));
    EXPECT_FALSE(IsYarnCodeInUse(arrange, MakeYarnCode(2, 0))); // an empty slot
    EXPECT_FALSE(IsYarnCodeInUse(arrange, 0));
    EXPECT_FALSE(IsYarnCodeInUse(arrange, 65));
    // A dyed yarn has its colourway 0 only.
    arrange.Slots[1].Yarn->Dyed = 1;
    // With the colourway gone, only the Dyed flag can make the code count as in use.
    arrange.Slots[1].Colorways[0].reset();
    EXPECT_TRUE(IsYarnCodeInUse(arrange, MakeYarnCode(1, 0)));
    EXPECT_FALSE(IsYarnCodeInUse(arrange, MakeYarnCode(1, 1)));
}

TEST_F(SlotRowsTest, ASideIsReadyOnlyWithEveryRowComplete) {
    // A side without rows is not ready.
    EXPECT_FALSE(IsSideReady(arrange, kWarpSide));
    arrange.Rows[0] = {Row(MakeYarnCode(0, 0), 4, 40), Row(MakeYarnCode(1, 0), 2, 20)};
    EXPECT_TRUE(IsSideReady(arrange, kWarpSide));
    struct Case {
        const char* what;
        void (*spoil)(YarnArrayRow&);
    };
    const Case cases[] = {
        {"no code", [](YarnArrayRow& r) { r.YarnCode = 0; }},
        {"a colourway not there", [](YarnArrayRow& r) { r.YarnCode = MakeYarnCode(0, 5); }},
        {"an empty slot", [](YarnArrayRow& r) { r.YarnCode = MakeYarnCode(4, 0); }},
        {"no width", [](YarnArrayRow& r) { r.StripeWidth = 0; }},
        {"no threads", [](YarnArrayRow& r) { r.ThreadCount = 0; }},
    };
    for (const Case& c : cases) {
        TYarnRowList saved = arrange.Rows[0];
        // Spoils the second row, so a check that stopped after the first one would be caught.
        // Restoring the rows afterwards leaves a single fault in each case.
        c.spoil(arrange.Rows[0][1]);
        EXPECT_FALSE(IsSideReady(arrange, kWarpSide)) << c.what;
        arrange.Rows[0] = saved;
    }
    // The warp rows are complete again here; false comes from the side number, which is neither
    // warp nor weft.
    EXPECT_FALSE(IsSideReady(arrange, 2));
}

TEST_F(SlotRowsTest, AChangedSlotsRowsTakeItsFullDensityOnBothSides) {
    arrange.Rows[0] = {Row(MakeYarnCode(0, 0), 40, 20), Row(MakeYarnCode(1, 0), 10, 10)};
    arrange.Rows[1] = {Row(MakeYarnCode(0, 2), 20, 10)};
    // Yarns mode keeps the threads: the first warp row goes from 40 / 20 = 2 inches to 40 / 40 =
    // 1. The weft row uses colourway 2 of the same slot and is changed as well.
    ResetSlotDensities(arrange, 0, imYarns);
    EXPECT_EQ(arrange.Rows[0][0].DensityPerInch, 40);
    EXPECT_EQ(arrange.Rows[0][0].ThreadCount, 40);
    EXPECT_DOUBLE_EQ(arrange.Rows[0][0].StripeWidth, 1.0);
    EXPECT_EQ(arrange.Rows[0][1], Row(MakeYarnCode(1, 0), 10, 10)); // another slot
    EXPECT_DOUBLE_EQ(arrange.Rows[1][0].StripeWidth, 0.5);

    arrange.Rows[1] = {Row(MakeYarnCode(0, 0), 20, 10)}; // 2 inches
    // Length mode keeps the 2 inches, so the threads become 2 * 40 = 80.
    ResetSlotDensities(arrange, 0, imLength);
    EXPECT_DOUBLE_EQ(arrange.Rows[1][0].StripeWidth, 2.0);
    EXPECT_EQ(arrange.Rows[1][0].ThreadCount, 80);
}

TEST_F(SlotRowsTest, DeletingASlotsRowsCanKeepItsFirstColourway) {
    const uint8_t a0 = MakeYarnCode(0, 0), a2 = MakeYarnCode(0, 2), b0 = MakeYarnCode(1, 0);
    arrange.Rows[0] = {Row(a0, 1, 1), Row(b0, 2, 1), Row(a2, 3, 1), Row(a0, 4, 1)};
    TYarnArrange& a = arrange;
    // With the flag set, rows of colourway 0 stay, both of them here, and only the a2 row goes.
    // The result is the number of rows removed.
    EXPECT_EQ(DeleteSlotRows(a, 0, 0, true), 1);
    EXPECT_EQ(a.Rows[0], (TYarnRowList{Row(a0, 1, 1), Row(b0, 2, 1), Row(a0, 4, 1)}));
    EXPECT_EQ(DeleteSlotRows(a, 0, 0, false), 2);
    EXPECT_EQ(a.Rows[0], (TYarnRowList{Row(b0, 2, 1)}));
    EXPECT_EQ(DeleteSlotRows(a, 5, 0, false), 0);
}

TEST(AdvanceColorIndexTest, EntriesRunFromTwoTo251AndWrap) {
    EXPECT_EQ(AdvanceColorIndex(2), 3);
    EXPECT_EQ(AdvanceColorIndex(250), 251);
    EXPECT_EQ(AdvanceColorIndex(251), 2);
    // Values outside the range start again at 2 rather than moving to the nearest end.
    EXPECT_EQ(AdvanceColorIndex(0), 2);
    EXPECT_EQ(AdvanceColorIndex(300), 2);
}

TEST(DyeSourceTest, RedyeingShiftsEveryColouredPixelByChosenMinusMean) {
    // Two grey pixels (fields 8 and 24: 66 and 198) and one empty pixel.
    const uint16_t dark = 8 << 10 | 8 << 5 | 8, light = 24 << 10 | 24 << 5 | 24;
    // The top bit marks an empty pixel. This one carries colour bits too, which must not enter the
    // mean.
    const std::vector<uint16_t> source = {dark, 0x8000 | 0x1234, light};
    const uint32_t mean = MeanDyeColor(source);
    EXPECT_EQ(mean, 0x848484u); // (66 + 198) / 2 = 132
    // Two bytes per pixel, low byte first. The middle pair holds a pattern that would show an
    // unwanted write.
    std::vector<uint8_t> pixels = {0, 0, 0xAA, 0xBB, 0, 0};

    // 255 - 132 = 123, so 66 becomes 189, while 198 would become 321 and stops at 255.
    RedyePixels(source, mean, 0xFFFFFF, pixels); // to white: +123, saturating
    const auto at = [&](int i) {
        return uint16_t(pixels[size_t(2 * i)] | pixels[size_t(2 * i + 1)] << 8);
    };
    EXPECT_EQ(UnpackColor555(at(0)), UnpackColor555(PackColor555(189 << 16 | 189 << 8 | 189)));
    EXPECT_EQ(at(2), 0x7FFF);
    EXPECT_EQ(at(1), 0xBBAA); // the empty pixel is not written

    // The shift is applied to the source, not to the pixels of the previous call, so repeated
    // redyeing does not accumulate and a shift of 0 restores the picture.
    RedyePixels(source, mean, mean, pixels); // the mean itself: the picture as loaded
    EXPECT_EQ(at(0), dark);
    EXPECT_EQ(at(2), light);
    // With no coloured pixel there is nothing to divide by, and the mean is 0.
    EXPECT_EQ(MeanDyeColor({0x8000, 0xFFFF}), 0u);
}
