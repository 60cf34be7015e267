/*
 * Checks the colour bookkeeping behind a design's alternative colourings: which yarn colours the
 * rows of an arrangement use, how the palettes held in ways reach the grades of the yarns, and how
 * a page with four colourings is laid out and drawn. The fixture ties the grade of slot 0 to
 * palette entry 5 (red) and that of slot 1 to entry 6 (blue), then copies the document palette
 * into ways. Tests that recolour edit one of these copies, have ways put it into the arrangement
 * and read the shades back. The layout test needs no design, only sizes.
 */
#include "Colorways.h"

#include "BitmapFill.h"
#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

using namespace plantest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A yarn of `colours` colours numbered from palette entry `first`.
std::unique_ptr<TYarnData> NumberedYarn(int colours, int first) {
    std::vector<TColorData> list;
    for (int c = 0; c < colours; ++c) list.push_back(Colour(10 * c, 0, 0));
    auto yarn = MakeYarn(8, 4, 4, 4.0, list);
    // The numbers go in after MakeYarn because the grades exist only then. NumberedYarn(3, 20)
    // numbers its grades 20, 21 and 22.
    for (int c = 0; c < colours; ++c) yarn->GradeColors[size_t(c)].ColorNumber = first + c;
    return yarn;
}

class ColorwaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlainDesign(plan);
        (*plan.yarnArrange->Slots[0].Colorways[0])[0].ColorNumber = 5;
        (*plan.yarnArrange->Slots[1].Colorways[0])[0].ColorNumber = 6;
        plan.yarnArrange->YarnCount = 2;
        window.palette->SetNormal(5, 255, 0, 0);
        window.palette->SetNormal(6, 0, 0, 255);
        // Copied last, so that the palettes of ways start with red at 5 and blue at 6; the tests
        // count on this for entries they leave alone.
        ways.CopyFromDocument(*window.palette);
    }
    TestWindow window{64, 64};
    // Refers into window, so window must stay declared first: members are initialised in the order
    // of declaration.
    TPlan& plan = *window.plan;
    TColorways ways;
};

} // namespace

TEST_F(ColorwaysTest, CellsCountEveryUsedPairOnceAndSkipUnusedSlots) {
    TYarnArrange& arrange = *plan.yarnArrange;
    // Slot 0 colourway 0 on both sides counts once; slot 2 holds a yarn of
    // three colours with a colourway, but no row names it.
    arrange.Rows[1].push_back(Row(MakeYarnCode(0, 0), 2, 40));
    SetSlot(plan, 2, NumberedYarn(3, 20));
    arrange.YarnCount = 3;
    EXPECT_EQ(ways.MakeCells(arrange), 2);
    EXPECT_EQ(ways.Cells, (std::vector<ColorCell>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(ways.UsedColorways[0][0], 1);
    EXPECT_EQ(ways.UsedColorways[2][0], 0);
    // A weft row of slot 2, colourway 4: three more cells after slot 1's.
    arrange.Rows[1].push_back(Row(MakeYarnCode(2, 4), 2, 40));
    EXPECT_EQ(ways.MakeCells(arrange), 5);
    EXPECT_EQ(ways.Cells.back(), (ColorCell{2, 4, 2}));
    // The cells are now {0,0,0}, {1,0,0}, {2,4,0}, {2,4,1}, {2,4,2}, which puts colour 1 of slot
    // 2, colourway 4 at index 3.
    EXPECT_EQ(ways.FindColorCell(2, 4, 1), 3);
    EXPECT_EQ(ways.FindColorCell(2, 3, 1), 5); // none: the cell count
    EXPECT_EQ(TColorways::CellGrade(arrange, ways.Cells.back()), nullptr); // no such colourway
}

TEST_F(ColorwaysTest, TwentyFourCellsAreTheMostTheMenuTakes) {
    // Eight used colourways of a three-colour yarn: 24 cells; one more
    // colour of another slot: 25.
    TYarnArrange& arrange = *plan.yarnArrange;
    SetSlot(plan, 2, NumberedYarn(3, 20));
    arrange.Rows[0].clear();
    arrange.Rows[1].clear();
    // j % 2 deals the colourways out to both sides, the even ones to Rows[0] and the odd ones to
    // Rows[1]; the count runs over both, 8 x 3 = 24.
    for (int j = 0; j < 8; ++j) arrange.Rows[j % 2].push_back(Row(MakeYarnCode(2, j), 2, 40));
    EXPECT_EQ(ways.CountUsedColors(arrange), 24);
    arrange.Rows[0].push_back(Row(MakeYarnCode(0, 0), 2, 40));
    EXPECT_EQ(ways.CountUsedColors(arrange), 25);
    EXPECT_GT(25, TColorways::kMaxCells);
}

TEST_F(ColorwaysTest, TakingAColourwaySetsGradesFromItsEntriesAndKeepsTheirNumbers) {
    ways.Palettes[2]->SetNormal(5, 0, 255, 0);
    ways.TakeColorway(*plan.yarnArrange, 2);
    // A reference into the colourway's table, so the check after the second TakeColorway sees the
    // new shade without fetching the grade again. It relies on the grades being changed in place.
    const TGradeColor& warp = (*plan.yarnArrange->Slots[0].Colorways[0])[0];
    EXPECT_EQ(warp.ColorNumber, 5);
    EXPECT_EQ(warp.GetShade(0)->GetColorValue(), 0x00FF00u);
    EXPECT_EQ(plan.yarnArrange->Slots[0].Yarn->GradeColors[0].GetShade(0)->GetColorValue(),
              0x00FF00u);
    EXPECT_EQ(plan.yarnArrange->Slots[0].Yarn->GradeColors[0].ColorNumber, 0);
    // Back to colourway 0; a negative number is colourway 0.
    ways.TakeColorway(*plan.yarnArrange, -1);
    EXPECT_EQ(warp.GetShade(0)->GetColorValue(), 0xFF0000u);
    // The document palette is not touched.
    EXPECT_EQ(window.palette->GetColorData(5)->GetColorValue(), 0xFF0000u);
}

TEST_F(ColorwaysTest, AnEditedEntryRecoloursOnlyTheGradesThatCarryItsNumber) {
    ways.MakeCells(*plan.yarnArrange);
    ways.Palettes[1]->SetNormal(6, 0, 200, 0);
    ways.Palettes[1]->SetNormal(5, 1, 2, 3);
    // Entry 5 of the same palette was edited too but is not taken, so slot 0 stays red. The
    // returned 1 fits slot 1, which is also cell 1 here. The green of 200 is 0xC8.
    EXPECT_EQ(ways.TakeEntry(*plan.yarnArrange, 1, 6), std::vector<int>{1});
    EXPECT_EQ((*plan.yarnArrange->Slots[1].Colorways[0])[0].GetShade(0)->GetColorValue(),
              0x00C800u);
    EXPECT_EQ((*plan.yarnArrange->Slots[0].Colorways[0])[0].GetShade(0)->GetColorValue(),
              0xFF0000u);
    EXPECT_TRUE(ways.TakeEntry(*plan.yarnArrange, 1, 99).empty());
}

TEST_F(ColorwaysTest, LeavingCopiesEntriesAndUseColorButNotColorCount) {
    ways.Palettes[3]->SetNormal(40, 1, 2, 3);
    ways.Palettes[3]->SetColorCount(200);
    ways.Palettes[3]->SetUseColor(41);
    // The document starts with another use colour and a small count, so what is read after ApplyTo
    // cannot be left over from before.
    window.palette->SetColorCount(10);
    window.palette->SetUseColor(3);
    ways.ApplyTo(3, *window.palette);
    EXPECT_EQ(window.palette->GetColorData(40)->GetColorValue(), 0x010203u);
    EXPECT_EQ(window.palette->GetUseColor(), 41);
    // Setting the use colour raises the count only as far as it needs.
    EXPECT_LT(window.palette->GetColorCount(), 200);
}

TEST(ColorwayPageLayoutTest, LengthsFollowTheLayoutAndScaleWithTheResolution) {
    ColorwayPageLayout l;
    // 7 cells: two chip rows.
    ASSERT_TRUE(MakeColorwayPageLayout(1250, 1700, 7, 160, l));
    EXPECT_EQ(l.CellWidth, 600);
    // A chip row takes 80 at this resolution, two take 160: 830 - 160 = 670.
    EXPECT_EQ(l.CellHeight, (1700 - 40) / 2 - 160);
    EXPECT_EQ(l.ChipWidth, 90);
    EXPECT_EQ(l.Origin(0), QPoint(20, 20));
    EXPECT_EQ(l.Origin(3), QPoint(640, 20 + 160 + l.CellHeight + 20 * 0 + 0));
    // Six chips at a pitch of 100 fill the width of 600, so chip 7 stands in the second row,
    // second column: x = 125, y = 780.
    EXPECT_EQ(l.Chip(0, 7), QRect(20 + 5 + 100, 20 + l.CellHeight + 10 + 80, 90, 50));
    EXPECT_EQ(l.Name(1, 0).top(), 20 + l.CellHeight + 60);
    ColorwayPageLayout high;
    ASSERT_TRUE(MakeColorwayPageLayout(3750, 5100, 7, 480, high));
    // 480 is three times 160, so 50 becomes 150 and the front grows from 600 x 670 to 1800 x 2010.
    EXPECT_EQ(high.Scale(50), 150);
    EXPECT_EQ(high.CellWidth, (3750 - 150) / 2);
    EXPECT_EQ(high.CellHeight, (5100 - 120) / 2 - (240 + 240));
    EXPECT_EQ(high.FontSize, 24);
    // No room for a front.
    EXPECT_FALSE(MakeColorwayPageLayout(60, 1700, 7, 160, l));
    // Thirty cells need five chip rows, 5 x 80 = 400, but half the height less margins is only
    // (300 - 40) / 2 = 130.
    EXPECT_FALSE(MakeColorwayPageLayout(1250, 300, 30, 160, l));
}

TEST_F(ColorwaysTest, ThePageShowsEachColourwayWithItsChipsAndLeavesColourwayThree) {
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 0, 160));
    const uint32_t warps[4] = {0xFF0000, 0x00FF00, 0xFFFF00, 0x00FFFF};
    for (int k = 0; k < 4; ++k)
        ways.Palettes[size_t(k)]->GetColorData(5)->SetColorValue(warps[k]);
    ColorwayPageLayout layout;
    ASSERT_TRUE(MakeColorwayPageLayout(400, 500, 2, 160, layout));
    TMorvatBitmap page;
    ASSERT_TRUE(ways.ComposePage(plan, page, layout, false));
    EXPECT_EQ(page.Width, 400);
    EXPECT_EQ(page.Height, 500);
    const std::vector<uint16_t> pixels = testdesign::Pixels(page);
    auto At = [&pixels](const TMorvatBitmap& bitmap, int x, int y) {
        // pixels was taken from page alone; the bitmap passed in only supplies the row width.
        return pixels[size_t(y * bitmap.Width + x)];
    };
    for (int k = 0; k < 4; ++k) {
        const QRect chip = layout.Chip(k, 0);
        const uint32_t w = warps[k];
        EXPECT_EQ(At(page, chip.center().x(), chip.center().y()),
                  Color555Word(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)))
            << k;
        EXPECT_EQ(At(page, layout.Chip(k, 1).center().x(), layout.Chip(k, 1).center().y()),
                  kBlue555);
        // The front of the colourway holds its warp colour.
        const QPoint o = layout.Origin(k);
        // A single dot may show the weft instead, so an 8 x 8 corner of the front is searched.
        bool warpSeen = false;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                warpSeen |= At(page, o.x() + x, o.y() + y) ==
                            Color555Word(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w));
        EXPECT_TRUE(warpSeen) << k;
    }
    // White between the fronts.
    EXPECT_EQ(At(page, 5, 5), 0x7FFF);
    // Composing changes the plan's own grades: the warp is left at warps[3], not at the colour it
    // had before the call.
    EXPECT_EQ((*plan.yarnArrange->Slots[0].Colorways[0])[0].GetShade(0)->GetColorValue(),
              0x00FFFFu);
}
