/*
 * Checks that a change of a yarn colour or of the background reaches woven fabric without weaving
 * it again. The first fixture weaves a plain design, changes the warp's colour table and lets the
 * plan colour its patterns anew from the kept maps, for both sides, the hair variants and the
 * printing resolution. The second sets up small maps by hand for old designs, where the canvas is
 * repainted in place and only in cells that match a list of codes or are empty. Back sides are
 * compared mirrored throughout.
 */
#include "Plan.h"

#include "PlanTestSupport.h"
#include "Progress.h"
#include "TestEnvironment.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace plantest;

namespace {

// Keeps the calls in one list so that their order can be checked: a maximum is stored negated, a
// position as it is and the end as 1000, well above the maximum of 100 seen here.
class RecordingProgress : public ProgressSink {
public:
    void SetMax(double max) override { events.push_back(-max); }
    void SetPosition(double position) override { events.push_back(position); }
    void Finish() override { events.push_back(1000); }
    std::vector<double> events;
};

constexpr uint32_t kWhite = 0xFFFFFF;
// The five green bits of an RGB555 pixel: 31 x 32.
constexpr uint16_t kGreen555 = 0x03E0;

bool Holds(const TMorvatBitmap& bitmap, uint16_t value) {
    const std::vector<uint16_t> pixels = Pixels(bitmap);
    return std::find(pixels.begin(), pixels.end(), value) != pixels.end();
}

// The warp yarn's colourway colour made green.
void MakeWarpGreen(TPlan& plan) {
    (*plan.yarnArrange->Slots[0].Colorways[0])[0].SetColor(Colour(0, 255, 0), 9);
}

class RecolorTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlainDesign(plan);
        // Weaving draws random numbers, so each test starts from the same state whatever ran
        // before it.
        QbRandom::Reset();
    }
    TestWindow window{64, 64};
    // Declared after window, because members are built in this order and the reference needs the
    // window's plan to exist.
    TPlan& plan = *window.plan;
};

} // namespace

TEST_F(RecolorTest, AYarnColourChangesOnTheFabricWithoutWeavingAgain) {
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
    plan.DrawFront(&window.canvas, 160);
    const std::vector<uint16_t> front = Cells(*plan.frontMap);
    // Red has to be there first, or its absence after the change would prove nothing.
    ASSERT_TRUE(Holds(window.canvas, kRed555));
    const uint32_t state = QbRandom::State();

    MakeWarpGreen(plan);
    plan.ChangeColorFront(&window.canvas, kWhite, false);
    EXPECT_FALSE(Holds(window.canvas, kRed555));
    EXPECT_TRUE(Holds(window.canvas, kGreen555));
    EXPECT_TRUE(Holds(window.canvas, kBlue555));
    EXPECT_FALSE(Holds(*plan.frontPattern, kRed555));
    // The map holds codes and not colours, so recolouring has to leave it as it was.
    EXPECT_EQ(Cells(*plan.frontMap), front);
    // Nothing was woven: no number was drawn.
    EXPECT_EQ(QbRandom::State(), state);

    plan.ChangeColorBack(&window.canvas, kWhite, false);
    EXPECT_FALSE(Holds(*plan.backPattern, kRed555));
    EXPECT_TRUE(Holds(*plan.backPattern, kGreen555));
    // The back is laid from the right edge: canvas column 63 of 64 shows pattern column 0.
    EXPECT_EQ(At(window.canvas, 63, 0), At(*plan.backPattern, 0, 0));
}

// Showing the other side recolours its pattern: its progress starts its own
// range and ends with the colouring, so that no full bar stays behind.
TEST_F(RecolorTest, RecolouringASideEndsItsProgress) {
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
    MakeWarpGreen(plan);
    for (const bool back : {false, true}) {
        RecordingProgress progress;
        // The sink is a local of this loop, so it is taken out again below, before any assertion
        // that could leave the test early.
        SetProgressSink(&progress);
        back ? plan.ChangeColorBack(&window.canvas, kWhite, false)
             : plan.ChangeColorFront(&window.canvas, kWhite, false);
        // Without a pattern the call below has to colour a new one, which gives the second run of
        // progress.
        plan.frontPattern.reset();
        plan.GetFrontPatternBitmap();
        SetProgressSink(nullptr);
        // Two runs: the colouring of the side, then the front's pattern.
        ASSERT_GE(progress.events.size(), 4u) << back;
        // Each run opens with a maximum of 100, stored as -100, and closes with one end.
        EXPECT_EQ(std::count(progress.events.begin(), progress.events.end(), -100.0), 2) << back;
        EXPECT_EQ(std::count(progress.events.begin(), progress.events.end(), 1000.0), 2) << back;
        EXPECT_EQ(progress.events.front(), -100.0) << back;
        EXPECT_EQ(progress.events.back(), 1000.0) << back;
    }
}

TEST_F(RecolorTest, ASideNeverWovenIsFilledOnlyWhenAsked) {
    Fill(window.canvas, 0x1234);
    // There is no map yet, and the last argument decides what happens then: false leaves the
    // canvas alone, true fills it with the background.
    plan.ChangeColorFront(&window.canvas, 0x0000FF, false);
    EXPECT_EQ(At(window.canvas, 10, 10), 0x1234);
    plan.ChangeColorBack(&window.canvas, 0x0000FF, true);
    // Backgrounds are given here as 0xRRGGBB, so 0x0000FF turns into RGB555 blue.
    EXPECT_EQ(At(window.canvas, 10, 10), kBlue555);
    EXPECT_EQ(At(window.canvas, 63, 63), kBlue555);
}

TEST_F(RecolorTest, HairVariantsTakeTheNewColourToo) {
    plan.option.hairEffect = heNormal;
    // Needed for the back's hair patterns, which are checked along with the front's.
    plan.option.backSide = 1;
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
    // With no variants the loop below would pass without checking anything.
    ASSERT_GT(plan.hairVariantCount, 0);
    MakeWarpGreen(plan);
    plan.ChangeColorFront(&window.canvas, kWhite, false);
    plan.ChangeColorBack(&window.canvas, kWhite, false);
    for (int i = 0; i < plan.hairVariantCount; ++i) {
        ASSERT_TRUE(plan.frontHairPatterns[size_t(i)] && plan.backHairPatterns[size_t(i)]);
        EXPECT_FALSE(Holds(*plan.frontHairPatterns[size_t(i)], kRed555)) << i;
        EXPECT_FALSE(Holds(*plan.backHairPatterns[size_t(i)], kRed555)) << i;
    }
    EXPECT_FALSE(Holds(window.canvas, kRed555));
}

TEST_F(RecolorTest, ThePrintingResolutionIsRecolouredAndLeftAt160) {
    // The yarn pictures are made for 320 dpi before the weaving at that resolution reads them.
    plan.MakeYarnImages(320);
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 0, 320));
    ASSERT_TRUE(plan.frontMapHigh);
    TMorvatBitmap page;
    page.SetBottomUp(true);
    ASSERT_TRUE(page.Create(128, 128, 16, nullptr));
    MakeWarpGreen(plan);
    plan.ChangeColorHigh(&page, kWhite, 320);
    // The high resolution is only borrowed for the recolouring; the plan has to be back at 160 for
    // the work on screen.
    EXPECT_EQ(plan.dpi, 160);
    ASSERT_TRUE(plan.frontPatternHigh);
    EXPECT_EQ(plan.frontPatternHigh->Width, plan.highExactPx[0]);
    EXPECT_FALSE(Holds(page, kRed555));
    EXPECT_TRUE(Holds(page, kGreen555));
    // The page is tiled with the pattern from its corner, so page pixel 127 shows the pattern's
    // pixel at the remainder of 127 by its width and height.
    EXPECT_EQ(At(page, 127, 127), At(*plan.frontPatternHigh, 127 % plan.frontPatternHigh->Width,
                                     127 % plan.frontPatternHigh->Height));
}

// ---------------------------------------------------------------------------
// Old designs

namespace {

// An old design of 4 x 2 cells over yarns in slots 0 (red) and 4 (blue):
// row 0: slot 0, slot 4, a direct colour whose low bits name slot 4, empty;
// row 1: slot 4 as weft, empty, slot 0 at another shade, empty.
class OldRecolorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
        SetSlot(plan, 4, MakeYarn(8, 4, 4, 4.0, {Colour(0, 0, 255)}));
        plan.oldFileFlag = 1;
        // Slot 4 with colourway 0 and colour 0, at shade 4 in the low three bits.
        const uint16_t slot4 = 4 * 2048 + 4;
        // A cell of 0 is empty. The cells 4 and 5 are the same colour of slot 0 at two shades.
        const uint16_t cells[2][4] = {{4, slot4, uint16_t(0x8000 | slot4), 0},
                                      {uint16_t(slot4 | kWeftCellBit), 0, 5, 0}};
        plan.frontMap = Map(4, 2, [&](int x, int y) { return cells[y][x]; });
        // Both sides get the same cells, so a result on the back is the front's at column 3 - x.
        plan.backMap = Map(4, 2, [&](int x, int y) { return cells[y][x]; });
        Fill(window.canvas, 0x1111);
    }
    TestWindow window{4, 2};
    TPlan& plan = *window.plan;
};

} // namespace

TEST_F(OldRecolorTest, OnlyCellsOfTheListedYarnColoursArePainted) {
    // The listed codes leave the shade at 0, and the comparison ignores a cell's shade and weft
    // bit: 4 x 2048 matches both slot 4 cells.
    const uint16_t codes[] = {uint16_t(4 * 2048)};
    plan.ChangeColorFront(&window.canvas, codes, 1);
    EXPECT_EQ(At(window.canvas, 1, 0), kBlue555);
    EXPECT_EQ(At(window.canvas, 0, 1), kBlue555); // weft cells match too
    EXPECT_EQ(At(window.canvas, 0, 0), 0x1111);   // slot 0, same colourway and colour
    EXPECT_EQ(At(window.canvas, 2, 0), 0x1111);   // a direct colour never matches
    EXPECT_EQ(At(window.canvas, 3, 0), 0x1111);
    // An empty list changes nothing.
    Fill(window.canvas, 0x2222);
    plan.ChangeColorFront(&window.canvas, codes, 0);
    EXPECT_EQ(Pixels(window.canvas), std::vector<uint16_t>(8, 0x2222));
}

TEST_F(OldRecolorTest, TheBackRepaintsTheMirroredPixels) {
    const uint16_t codes[] = {uint16_t(4 * 2048), 0};
    plan.ChangeColorBack(&window.canvas, codes, 2);
    // Cell (1, 0) shows at column 3 - 1 = 2, and the weft cell (0, 1) at column 3.
    EXPECT_EQ(At(window.canvas, 2, 0), kBlue555);
    EXPECT_EQ(At(window.canvas, 3, 1), kBlue555);
    // This is cell (2, 0), the direct colour, seen from the back.
    EXPECT_EQ(At(window.canvas, 1, 0), 0x1111);
    // Code 0 names slot 0's first colour: both shades of it.
    EXPECT_EQ(At(window.canvas, 3, 0), kRed555);
    // Cell (2, 1) has shade 5, so only the change is checked and not an exact red.
    EXPECT_NE(At(window.canvas, 1, 1), 0x1111);
}

TEST_F(OldRecolorTest, TheBackgroundGoesIntoTheEmptyCellsOnly) {
    // Unlike the recolouring of woven designs, this call takes the background as a ready RGB555
    // pixel.
    plan.ChangeBackGroundColorFront(&window.canvas, kGreen555);
    EXPECT_EQ(At(window.canvas, 3, 0), kGreen555);
    EXPECT_EQ(At(window.canvas, 1, 1), kGreen555);
    EXPECT_EQ(At(window.canvas, 0, 0), 0x1111);
    Fill(window.canvas, 0x1111);
    plan.ChangeBackGroundColorBack(&window.canvas, kGreen555);
    // The empty cells (3, 0) and (1, 1) show mirrored at columns 0 and 2.
    EXPECT_EQ(At(window.canvas, 0, 0), kGreen555);
    EXPECT_EQ(At(window.canvas, 2, 1), kGreen555);
    EXPECT_EQ(At(window.canvas, 3, 0), 0x1111);
    // Without a map the whole canvas takes it.
    plan.backMap.reset();
    plan.ChangeBackGroundColorBack(&window.canvas, kBlue555);
    EXPECT_EQ(Pixels(window.canvas), std::vector<uint16_t>(8, kBlue555));
}

TEST_F(RecolorTest, AStripDrawnInBetweenLeavesTheWeavingsFit) {
    // A weft yarn much longer than the warp's: the weaving fits more warp
    // passes into its repeat than the warp strip alone would.
    SetSlot(plan, 1, MakeYarn(90, 4, 4, 4.0, {Colour(0, 0, 255)}));
    TMorvatBitmap bar;
    bar.SetBottomUp(true);
    ASSERT_TRUE(bar.Create(64, 6, 16, nullptr));
    window.warpBarBitmap = &bar;
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
    const int32_t repeat = plan.lowExactPx[0], count = plan.repeatCount[0];
    // With a single repeat, the weaving and the strip could agree by chance.
    ASSERT_GT(count, 1);
    const std::vector<uint16_t> pattern = Pixels(*plan.frontPattern);
    ASSERT_EQ(plan.DrawWarpBar(&bar, kWhite, 160, false), 0u);
    EXPECT_EQ(plan.lowExactPx[0], repeat);
    EXPECT_EQ(plan.repeatCount[0], count);
    plan.ChangeColorFront(&window.canvas, kWhite, false);
    // No colour was changed, so recolouring after the strip has to give the weaving's pixels
    // again.
    EXPECT_EQ(Pixels(*plan.frontPattern), pattern);
}
