/*
 * Checks how a map of 16-bit yarn cells is turned into a 15-bit picture, and how bars are painted
 * from strips and tiled. Each picture test builds a small map by hand, sets the plan's options and
 * size tables, draws into a fresh bitmap and compares pixels with shades read from the plan's own
 * yarn. With modeFlag at 1 the map is drawn cell for pixel; otherwise the size tables decide how
 * map columns and rows are blended into fewer pattern ones. The last test leaves pictures aside
 * and compares a colour table refreshed in steps with one made afresh.
 */
#include "Plan.h"

#include "PlanInternal.h"
#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace plantest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Puts the same five-bit level in all three fields, so v must stay within 0 to 31: 16 gives
// 0x4210. A larger v would spill into the next field.
uint16_t Grey555(int v) {
    return uint16_t(v | (v << 5) | (v << 10));
}

// Cells are given row by row, width to a row. The copy takes as many as the list holds without
// checking, so the list must not be longer than width times height.
std::unique_ptr<TYarnMap> MapOf(int width, int height, const std::vector<uint16_t>& cells) {
    auto map = NewLockedMap(width, height);
    std::copy(cells.begin(), cells.end(), map->Elements());
    return map;
}

std::unique_ptr<TMorvatBitmap> Bitmap(int width, int height) {
    return NewPatternBitmap(width, height);
}

// A plan whose slot 0 holds a yarn of red and green, each in its seven shades.
class PatternTest : public ::testing::Test {
protected:
    // Tests write the last argument of MakeMapCode as colour * 8 + field, where field 4 is the
    // unshaded colour: 8 + 4 is plain green and 8 + 1 is green three shades down.
    void SetUp() override {
        SetSlot(plan, 0, MakeYarn(4, 1, 1, 1.0, {Colour(200, 0, 0), Colour(0, 200, 0)}));
        grades = &*plan.yarnArrange->Slots[0].Colorways[0];
    }
    // Reads the expected value from the yarn's own grade table, so the tests hold whatever the
    // shading formula gives. The shade runs from -3 to 3, which is the cell's field less 4.
    uint16_t Shade555(int colour, int shade) {
        return uint16_t(PackColor555((*grades)[size_t(colour)].GetShade(shade)->GetColorValue()));
    }
    // Exact Size tables of one group a side: map a x b, pattern ea x eb.
    void Tables(int a, int ea, int b, int eb) {
        // Index 0 is the side across and index 1 the side down; table A holds the map's sizes and
        // table B the pattern's. The totals below must equal the sums of the groups, which with
        // one group a side are the groups themselves.
        plan.lowTableA = {std::vector<int32_t>{a}, std::vector<int32_t>{b}};
        plan.lowTableB = {std::vector<int32_t>{ea}, std::vector<int32_t>{eb}};
        plan.lowRepeatPx = {a, b};
        plan.lowExactPx = {ea, eb};
    }

    TPlan plan;
    // Points into slot 0 of the plan, so it holds only while that slot keeps its first colour
    // table.
    const TGradeColorTable* grades = nullptr;
};

} // namespace

TEST_F(PatternTest, DirectPathColoursEveryCellByItsKind) {
    plan.option.modeFlag = 1;
    const YarnMapCode red = MakeMapCode(0, 0, 0 * 8 + 4);
    const YarnMapCode greenOutOfRange = MakeMapCode(0, 0, 9 * 8 + 4); // colour 9 of 2
    // The top bit marks a cell that carries its colour directly, and a cell of 0 is a gap showing
    // the background. That is why 0x8000 must come out black, not white.
    auto map = MapOf(4, 2, {0, uint16_t(0x8000 | 0x7C00), red, greenOutOfRange, 0x8000, 0, 0, 0});
    auto target = Bitmap(4, 2);
    ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    EXPECT_EQ(TopRow(*target, 0)[0], 0x7FFF); // the background
    EXPECT_EQ(TopRow(*target, 0)[1], 0x7C00); // a direct red
    EXPECT_EQ(TopRow(*target, 0)[2], Shade555(0, 0));
    EXPECT_EQ(TopRow(*target, 0)[3], Shade555(0, 0)); // an index beyond the yarn takes colour 0
    EXPECT_EQ(TopRow(*target, 1)[0], 0x0000);         // a direct black is no gap
}

TEST_F(PatternTest, WovenEffectsShadeTheYarnColour) {
    plan.option.modeFlag = 1;
    // All five cells are of colour 1, with fields 4, 1, 7, 3 and 3; the last two differ in the
    // weft bit alone, so a difference between them can come only from warp against weft.
    const std::vector<uint16_t> cells = {MakeMapCode(0, 0, 8 + 4), MakeMapCode(0, 0, 8 + 1),
                                         MakeMapCode(0, 0, 8 + 7), MakeMapCode(0, 0, 8 + 3),
                                         uint16_t(MakeMapCode(0, 0, 8 + 3) | kWeftCellBit)};
    auto map = MapOf(5, 1, cells);
    auto target = Bitmap(5, 1);
    // Reads the bitmap anew at each call, so the same helper serves after every redraw.
    auto row = [&] { return std::vector<uint16_t>(TopRow(*target, 0), TopRow(*target, 0) + 5); };

    plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100);
    EXPECT_EQ(row(), std::vector<uint16_t>(5, Shade555(1, 0))); // Solid ignores the shade

    // Type A takes the field less 4 as the shade for warp and weft alike: 4, 1, 7, 3, 3 become 0,
    // -3, 3, -1, -1.
    plan.option.wovenEffect = weTypeA;
    plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100);
    EXPECT_EQ(row(), (std::vector<uint16_t>{Shade555(1, 0), Shade555(1, -3), Shade555(1, 3),
                                            Shade555(1, -1), Shade555(1, -1)}));

    // For field 3 Type B keeps -1 on the warp but turns the weft to +1, so the weft bit now
    // matters.
    plan.option.wovenEffect = weTypeB;
    plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100);
    EXPECT_EQ(row()[3], Shade555(1, -1)); // warp
    EXPECT_EQ(row()[4], Shade555(1, 1));  // weft
}

TEST_F(PatternTest, ACodeOfAnEmptySlotStopsTheDrawingQuietly) {
    plan.option.modeFlag = 1;
    // Slot 5 is never filled by the fixture, so the middle cell names a yarn that is not there.
    // The cell after it is valid, which shows that drawing ends at the bad code instead of
    // skipping it.
    auto map = MapOf(3, 1, {MakeMapCode(0, 0, 4), MakeMapCode(5, 0, 4), MakeMapCode(0, 0, 4)});
    auto target = Bitmap(3, 1);
    TestPrompter().Clear();
    EXPECT_FALSE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    EXPECT_TRUE(TestPrompter().shown().empty());
    EXPECT_EQ(TopRow(*target, 0)[0], Shade555(0, 0));
    EXPECT_EQ(TopRow(*target, 0)[2], 0); // not reached
}

// A code of an empty slot anywhere in a row, among the cells coloured four
// at a time or after them: the picture is coloured up to it and black on.
TEST_F(PatternTest, AnEmptySlotCodeAnywhereInARowEndsThePictureThere) {
    plan.option.modeFlag = 1;
    // A row of nine is two runs of four and one cell over: 1 falls inside the first run, 4 opens
    // the second, 6 lies inside it, and 8 is the cell left over.
    for (const int at : {1, 4, 6, 8}) {
        std::vector<uint16_t> cells(9 * 2, MakeMapCode(0, 0, 4));
        cells[size_t(9 + at)] = MakeMapCode(5, 0, 4); // second row
        auto map = MapOf(9, 2, cells);
        auto target = Bitmap(9, 2);
        EXPECT_FALSE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100)) << at;
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(TopRow(*target, 0)[x], Shade555(0, 0)) << at;
            EXPECT_EQ(TopRow(*target, 1)[x], x < at ? Shade555(0, 0) : 0) << at << " " << x;
        }
    }
}

// At exact size the row below a pattern row must hold yarns too, also the
// map's last row, which no pattern row shows: else the picture is black.
TEST_F(PatternTest, ExactSizeChecksTheRowBelowEvenWhereItIsNotShown) {
    // The map is 10 by 3 for a pattern of 9 by 2, one column and one row more than the tables
    // count.
    Tables(9, 9, 2, 2);
    std::vector<uint16_t> cells(10 * 3, MakeMapCode(0, 0, 4));
    auto map = MapOf(10, 3, cells);
    auto target = Bitmap(9, 2);
    ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    EXPECT_EQ(TopRow(*target, 0)[8], Shade555(0, 0));
    map->Elements()[2 * 10 + 5] = MakeMapCode(5, 0, 4); // the last map row
    // The target still holds the picture drawn just before, so the zeros below show that a failed
    // drawing blackens it, not merely that nothing was written.
    EXPECT_FALSE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(TopRow(*target, y)[x], 0);
}

TEST_F(PatternTest, ExactSizeOfEqualWidthsIsTheDirectPicture) {
    Tables(3, 3, 2, 2);
    std::vector<uint16_t> cells = {MakeMapCode(0, 0, 4),
                                   0,
                                   uint16_t(0x8000 | 0x7C00),
                                   0,
                                   MakeMapCode(0, 0, 12),
                                   0,
                                   0x8000,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    // Four cells a row, the fourth beyond the pattern's width of 3. The two shown rows mix yarn
    // cells, gaps, a direct red and a direct black, so each kind of cell goes through both paths.
    auto map = MapOf(4, 3, cells);
    auto exact = Bitmap(3, 2);
    ASSERT_TRUE(plan.MakePatternBitmap(exact.get(), map.get(), kWhite, 0, 100));
    plan.option.modeFlag = 1;
    auto direct = Bitmap(3, 2);
    ASSERT_TRUE(plan.MakePatternBitmap(direct.get(), map.get(), kWhite, 0, 100));
    EXPECT_EQ(Pixels(*exact), Pixels(*direct));
    EXPECT_EQ(TopRow(*exact, 0)[2], 0x7C00);
    // With a single group a side, table 2 holds the pattern's width and table 1 its height.
    EXPECT_EQ(plan.positionTables[2], (std::vector<int32_t>{3}));
    EXPECT_EQ(plan.positionTables[1], (std::vector<int32_t>{2}));
}

TEST_F(PatternTest, ExactSizeBlendsThreeRowsWhereAGroupShrinksByMoreThanOne) {
    // Five map rows of greys 0, 8, 16, 24, 31 into three pattern rows.
    Tables(1, 1, 5, 3);
    std::vector<uint16_t> cells;
    // The sixth row and the second column lie beyond the 5 by 1 cells that the tables count.
    for (int v : {0, 8, 16, 24, 31, 31})
        cells.insert(cells.end(), {uint16_t(0x8000 | Grey555(v)), 0});
    auto map = MapOf(2, 6, cells);
    auto target = Bitmap(1, 3);
    ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    // Widens five bits to eight by repeating the top bits, so 8, 16, 24 and 31 become 66, 132, 198
    // and 255. The mixing is done on these, and expect drops the low three bits again.
    auto byte = [](int v) { return double((v << 3) | (v >> 2)); };
    auto expect = [&](double mixed) { return Grey555(int(mixed) >> 3); };
    // Each pattern row covers 5/3 map rows, so its shares add up to r and are divided by it. The
    // first row is (0 + 66 * 2/3) / r = 26.4, level 3; the second is 132, level 16; the third is
    // 232.2, level 29.
    const double r = 5.0 / 3.0;
    EXPECT_EQ(TopRow(*target, 0)[0], expect((byte(0) * 1 + byte(8) * (r - 1)) / r));
    EXPECT_EQ(TopRow(*target, 1)[0],
              expect((byte(8) / 3 + byte(16) * 1 + byte(24) / 3) / r));              // rows 1, 2, 3
    EXPECT_EQ(TopRow(*target, 2)[0], expect((byte(24) * 2 / 3 + byte(31) * 1) / r)); // 3, 4

    // Only the first three map rows count now, and each pattern row covers one and a half of them:
    // 33 / 1.5 = 22 gives level 2, and 165 / 1.5 = 110 gives level 13.
    Tables(1, 1, 3, 2); // two rows each
    auto two = Bitmap(1, 2);
    ASSERT_TRUE(plan.MakePatternBitmap(two.get(), map.get(), kWhite, 0, 100));
    EXPECT_EQ(TopRow(*two, 0)[0], expect((byte(0) + byte(8) * 0.5) / 1.5));
    EXPECT_EQ(TopRow(*two, 1)[0], expect((byte(8) * 0.5 + byte(16)) / 1.5));
}

TEST_F(PatternTest, ExactSizeSumsTheSharesOfTheColumnsCoveringAPixel) {
    Tables(4, 3, 1, 1);
    std::vector<uint16_t> cells;
    for (int v : {0, 16, 8, 24, 0})
        cells.push_back(uint16_t(0x8000 | Grey555(v)));
    // Fills up the second map row with gaps; the first row has four counted cells and one beyond
    // them.
    cells.resize(10, 0);
    auto map = MapOf(5, 2, cells);
    auto target = Bitmap(3, 1);
    // Three pixels over four columns take 4/3 of a column each. The sums are 33, 66 + 33 = 99 and
    // 16 + 148 = 164, which without their low three bits are levels 4, 12 and 20.
    ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    // 0.75 of 0 and 0.25 of 132; 0.5 of 132 and 0.5 of 66; 0.25 of 66 and
    // 0.75 of 198, truncated after each share.
    EXPECT_EQ(std::vector<uint16_t>(TopRow(*target, 0), TopRow(*target, 0) + 3),
              (std::vector<uint16_t>{Grey555(4), Grey555(12), Grey555(20)}));
}

// The column pass takes eight rows at a time where the processor can, and
// the rows left over one by one. With one map row to each pattern row, a
// pattern row depends on its map row alone: rows 8 to 14, copies of rows 0
// to 6, come out as those did, for narrowings whose shares lie near whole
// numbers (4/5, 1/3) and others.
TEST_F(PatternTest, ExactSizeRowsComeOutAlikeEightAtATimeOrOneByOne) {
    // A fixed seed gives the same cells on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& [a, ea] :
         std::vector<std::pair<int, int>>{{40, 30}, {45, 36}, {27, 9}, {49, 21}, {30, 29}}) {
        SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(ea));
        // Fifteen rows make one batch of eight and seven single rows; row 7 has no copy to be
        // compared with.
        constexpr int kRows = 15;
        Tables(a, ea, kRows, kRows);
        std::vector<uint16_t> cells(size_t(a) * kRows);
        // Rows must be filled from the top down, since rows 8 and on copy cells written earlier in
        // this loop. The top bit makes every random cell a direct colour, so no cell is a gap or
        // looks up a yarn.
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < a; ++x)
                cells[size_t(y * a + x)] = y >= 8 ? cells[size_t((y - 8) * a + x)]
                                                  : uint16_t(0x8000 | (random() & 0x7FFF));
        auto map = MapOf(a, kRows, cells);
        auto target = Bitmap(ea, kRows);
        ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
        for (int y = 8; y < kRows; ++y)
            ASSERT_EQ(std::vector<uint16_t>(TopRow(*target, y), TopRow(*target, y) + ea),
                      std::vector<uint16_t>(TopRow(*target, y - 8), TopRow(*target, y - 8) + ea))
                << "row " << y;
        // Rows that are not copies differ: the rows were not all made alike.
        EXPECT_NE(std::vector<uint16_t>(TopRow(*target, 0), TopRow(*target, 0) + ea),
                  std::vector<uint16_t>(TopRow(*target, 1), TopRow(*target, 1) + ea));
    }
}

TEST_F(PatternTest, SolidExactSizeKeepsAYarnColourExactly) {
    Tables(1, 1, 3, 2);
    // Both codes are of colour 1 but differ in field and in the weft bit. Solid must see them as
    // one colour, and blending two equal rows must not shift it by rounding.
    const uint16_t a = MakeMapCode(0, 0, 8 + 2),
                   b = uint16_t(MakeMapCode(0, 0, 8 + 6) | kWeftCellBit);
    auto map = MapOf(2, 4, {a, 0, b, 0, a, 0, b, 0});
    auto target = Bitmap(1, 2);
    // A background unlike the yarn would show in the result if any of it were mixed in.
    ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), 0x123456, 0, 100));
    EXPECT_EQ(TopRow(*target, 0)[0], Shade555(1, 0));
    EXPECT_EQ(TopRow(*target, 1)[0], Shade555(1, 0));
}

TEST_F(PatternTest, HighResolutionKeepsThePositionTables) {
    Tables(1, 1, 1, 1);
    // A marker that a drawing with one group a side would not produce, so any rewriting of the
    // table shows.
    plan.positionTables[0] = {7, 7};
    // The high tables repeat the low ones, so the picture has the same size whichever set is used
    // and only the dpi sets this case apart.
    plan.highTableA = plan.lowTableA;
    plan.highTableB = plan.lowTableB;
    plan.highRepeatPx = plan.lowRepeatPx;
    plan.highExactPx = plan.lowExactPx;
    plan.dpi = 480;
    auto map = MapOf(2, 2, {0, 0, 0, 0});
    auto target = Bitmap(1, 1);
    ASSERT_TRUE(plan.MakePatternBitmap(target.get(), map.get(), kWhite, 0, 100));
    EXPECT_EQ(plan.positionTables[0], (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(TopRow(*target, 0)[0], 0x7FFF);
}

TEST_F(PatternTest, StripGroupsAreColouredAndTiledAcrossTheBar) {
    // A warp strip of two groups: 2 map pixels into 2, then 3 into 3.
    plan.lowTableA[0] = {2, 3};
    plan.lowTableB[0] = {2, 3};
    plan.option.wovenEffect = weTypeB;
    const uint16_t warp = MakeMapCode(0, 0, 8 + 1);
    const uint16_t weft = uint16_t(warp | kWeftCellBit);
    auto strip = MapOf(6, 1, {warp, weft, warp, warp, 0, 0});
    auto bar = Bitmap(5, 1);
    // One call for each group, and each paints its own columns: group 0 fills bar columns 0 and 1
    // from map columns 0 and 1, group 1 fills columns 2 to 4 from map columns 2 to 4.
    plan.PaintWarpBar(0, bar.get(), strip.get(), kWhite);
    plan.PaintWarpBar(1, bar.get(), strip.get(), kWhite);
    // Strips shade each yarn by its own field: Type B looks like Type A.
    EXPECT_EQ(std::vector<uint16_t>(TopRow(*bar, 0), TopRow(*bar, 0) + 5),
              (std::vector<uint16_t>{Shade555(1, -3), Shade555(1, -3), Shade555(1, -3),
                                     Shade555(1, -3), 0x7FFF}));

    plan.yarnArrange->WarpReady = 1;
    auto wide = Bitmap(12, 1);
    plan.TileBar(0, wide.get(), bar.get(), false);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(TopRow(*wide, 0)[x], TopRow(*bar, 0)[x % 5]);
    // The last argument mirrors the tiling, counting from the right edge: column 11 takes bar
    // column 0, and column 7 takes bar column 4.
    plan.TileBar(0, wide.get(), bar.get(), true);
    EXPECT_EQ(TopRow(*wide, 0)[11], TopRow(*bar, 0)[0]);
    EXPECT_EQ(TopRow(*wide, 0)[7], TopRow(*bar, 0)[4]);

    // Without the ready flag the bar is laid once, so columns 0 to 4 are painted and column 5
    // keeps the zero of a fresh bitmap.
    plan.yarnArrange->WarpReady = 0;
    auto once = Bitmap(12, 1);
    plan.TileBar(0, once.get(), bar.get(), false);
    EXPECT_EQ(TopRow(*once, 0)[4], 0x7FFF);
    EXPECT_EQ(TopRow(*once, 0)[5], 0); // the rest stays as it was
}

TEST_F(PatternTest, WeftStripsRepeatDownTheBar) {
    // The strip's rows run along the warp, so its group of 2 counts rows; the third row and the
    // second column lie beyond it.
    plan.lowTableA[1] = {2};
    plan.option.modeFlag = 1;
    auto strip = MapOf(2, 3, {uint16_t(0x8000 | 0x7C00), 0, uint16_t(0x8000 | 0x001F), 0, 0, 0});
    auto weftStrip = Bitmap(2, 2);
    plan.PaintWeftBar(0, weftStrip.get(), strip.get(), kWhite);
    EXPECT_EQ(TopRow(*weftStrip, 0)[0], 0x7C00);
    EXPECT_EQ(TopRow(*weftStrip, 1)[0], 0x001F);
    plan.yarnArrange->WeftReady = 1;
    // Five rows over a strip of two: the third copy is cut after its first row, so the bar ends on
    // red.
    auto bar = Bitmap(2, 5);
    plan.TileBar(1, bar.get(), weftStrip.get(), false);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(TopRow(*bar, y)[0], y % 2 ? 0x001F : 0x7C00) << y;
}

// A kept table refreshed after each edit in turn, where only the slots
// whose colours changed are made again, holds every entry a table made
// whole from the same colours holds.
TEST_F(PatternTest, AKeptColourTableRefreshedAfterEditsIsTheTableMadeWhole) {
    SetSlot(plan, 1, MakeYarn(4, 1, 1, 1.0, {Colour(0, 0, 220), Colour(30, 60, 90)}));
    SetSlot(plan, 2, MakeYarn(4, 1, 1, 1.0, {Colour(250, 250, 0)}));
    TYarnArrange& arrange = *plan.yarnArrange;
    // Returns a reference into the arrangement itself, so SetColor through it is an edit that the
    // next Refresh has to notice.
    const auto grade = [&](int slot, int colorway, int index) -> TGradeColor& {
        return (*arrange.Slots[size_t(slot)].Colorways[size_t(colorway)])[size_t(index)];
    };
    // The background is handed to Refresh after apply has run, so an edit may change colours, the
    // background or both.
    struct Edit {
        const char* name;
        uint32_t background;
        std::function<void()> apply;
    };
    // The edits build on one another and their order matters: colourway 3 of slot 2 has to be made
    // before its own colour can be changed.
    const Edit edits[] = {
        {"a palette colour of one slot", kWhite,
         [&] { grade(1, 0, 1).SetColor(Colour(10, 220, 90), 7); }},
        {"colours of two slots", kWhite,
         [&] {
             grade(0, 0, 0).SetColor(Colour(90, 10, 10), 7);
             grade(2, 0, 0).SetColor(Colour(0, 100, 100), 7);
         }},
        {"the background", 0x102030, [] {}},
        {"a colour with the new background", 0x102030,
         [&] { grade(0, 0, 1).SetColor(Colour(1, 2, 250), 7); }},
        {"a second colourway of the same table", 0x102030,
         [&] { arrange.Slots[2].Colorways[3] = *arrange.Slots[2].Colorways[0]; }},
        {"that colourway's own colour", 0x102030,
         [&] { grade(2, 3, 0).SetColor(Colour(200, 0, 200), 7); }},
        {"an empty table", 0x102030, [&] { arrange.Slots[1].Colorways[0]->clear(); }},
        {"a slot emptied", 0x102030, [&] { arrange.Slots[0].Yarn.reset(); }},
        {"a slot filled", 0x102030,
         [&] { SetSlot(plan, 5, MakeYarn(4, 1, 1, 1.0, {Colour(5, 5, 5)})); }},
    };
    for (const uint8_t effect : {uint8_t(weSolid), uint8_t(weTypeB)}) {
        // Filled once before the first edit, so that each later Refresh starts from a table that
        // already holds colours and has to find what changed.
        TCodeColors kept;
        kept.Refresh(&arrange, effect, kWhite, TCodeColors::ShadeRule::Pattern, true);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            edit.apply();
            kept.Refresh(&arrange, effect, edit.background, TCodeColors::ShadeRule::Pattern, true);
            // Made new for each edit, so it has no earlier state to reuse and serves as the
            // measure for the kept table.
            TCodeColors whole;
            whole.Refresh(&arrange, effect, edit.background, TCodeColors::ShadeRule::Pattern, true);
            // Mismatches are counted, so a bad table gives one failure under the edit's name
            // instead of thousands.
            int wrong = 0;
            // The counter is wider than a code because a 16-bit one would wrap to 0 and never
            // reach 0x10000. Codes from 0x8000 up carry direct colours, so for them only Cell is
            // compared.
            for (uint32_t c = 0; c < 0x10000; ++c) {
                const YarnMapCode code = YarnMapCode(c);
                if (kept.Cell(code) != whole.Cell(code) ||
                    (c < 0x8000 && (kept.Rgb(code) != whole.Rgb(code) ||
                                    kept.Rgb555(code) != whole.Rgb555(code))))
                    ++wrong;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}
