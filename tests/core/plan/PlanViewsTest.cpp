#include "Plan.h"

#include "PlanTestSupport.h"
#include "TestEnvironment.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace plantest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint16_t kGreen555 = 0x03E0, kWhite555 = 0x7FFF;

// A bottom-up 16-bit picture whose row y from the top holds value(x, y).
template <typename F> std::unique_ptr<TMorvatBitmap> Picture(int width, int height, F value) {
    auto bitmap = std::make_unique<TMorvatBitmap>();
    bitmap->SetBottomUp(true);
    EXPECT_TRUE(bitmap->Create(width, height, 16, nullptr));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            const_cast<uint16_t*>(TopRow(*bitmap, y))[x] = uint16_t(value(x, y));
    return bitmap;
}

} // namespace

// ---------------------------------------------------------------------------
// Tiling

TEST(PlanViewsTiling, PartialTilesAtTheEdgesAndTheBackMirrored) {
    // Canvases of a few tiles, of many, and smaller than one tile.
    const std::pair<int, int> canvases[] = {{7, 5}, {29, 9}, {2, 1}};
    for (const auto& [width, height] : canvases) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        TestWindow window(width, height);
        TPlan& plan = *window.plan;
        plan.frontPattern = Picture(3, 2, [](int x, int y) { return 16 * y + x + 1; });
        plan.backPattern = Picture(3, 2, [](int x, int y) { return 0x100 + 16 * y + x; });
        plan.DrawFront(&window.canvas, 160);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(At(window.canvas, x, y), 16 * (y % 2) + (x % 3) + 1) << x << "," << y;
        plan.DrawBack(&window.canvas, 160);
        // The tiling starts at the right edge; rows keep their order.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(At(window.canvas, x, y), 0x100 + 16 * (y % 2) + (width - 1 - x) % 3)
                    << x << "," << y;
        EXPECT_EQ(plan.dpi, 160);
    }
}

// A repeat as wide as the canvas, on canvases taller and shorter than it:
// every pixel is the repeat's, and the bytes past each row's pixels (odd
// widths leave two) keep what the canvas held there.
TEST(PlanViewsTiling, ARepeatAsWideAsTheCanvasLeavesTheRowEndsAlone) {
    constexpr uint8_t kRowEnd = 0xAB;
    for (const int height : {8, 3, 2}) {
        SCOPED_TRACE(height);
        TestWindow window(5, height);
        TPlan& plan = *window.plan;
        plan.frontPattern = Picture(5, 3, [](int x, int y) { return 0x100 * (y + 1) + x; });
        plan.backPattern = Picture(5, 3, [](int x, int y) { return 0x2000 + 16 * y + x; });
        TMorvatBitmap& canvas = window.canvas;
        const int32_t stride = canvas.GetBytesPerLine();
        ASSERT_EQ(stride, 12);
        const auto rowEnds = [&] {
            std::vector<uint8_t> ends;
            for (int32_t y = 0; y < height; ++y)
                ends.insert(ends.end(), canvas.ScanLine(y) + 10, canvas.ScanLine(y) + stride);
            return ends;
        };
        for (int32_t y = 0; y < height; ++y)
            std::memset(canvas.ScanLine(y) + 10, kRowEnd, 2);
        plan.DrawFront(&canvas, 160);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(At(canvas, x, y), 0x100 * (y % 3 + 1) + x) << x << "," << y;
        EXPECT_EQ(rowEnds(), std::vector<uint8_t>(size_t(2 * height), kRowEnd));
        plan.DrawBack(&canvas, 160);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(At(canvas, x, y), 0x2000 + 16 * (y % 3) + 4 - x) << x << "," << y;
        EXPECT_EQ(rowEnds(), std::vector<uint8_t>(size_t(2 * height), kRowEnd));
    }
}

// Canvases large enough that the first band of tiles is laid and copied
// down in several blocks of rows: bands below it, the last one cut short;
// a canvas shorter than the tile; a tile as wide as the canvas. Every pixel
// is the tile's, the back's mirrored from the right edge.
TEST(PlanViewsTiling, ALargeCanvasGetsEveryPixelOfItsTilesBlockByBlock) {
    struct Case {
        int width, height, tileWidth, tileHeight;
    };
    // Rows of 6000 bytes: blocks of 43 rows.
    const Case cases[] = {{3000, 250, 7, 100}, {3000, 90, 7, 100}, {2999, 301, 2999, 100}};
    const auto front = [](int x, int y) { return (7 * x + 131 * y) & 0x7FFF; };
    const auto back = [](int x, int y) { return 0x8000 | ((5 * x + 97 * y) & 0x7FFF); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TestWindow window(c.width, c.height);
        TPlan& plan = *window.plan;
        plan.frontPattern = Picture(c.tileWidth, c.tileHeight, front);
        plan.backPattern = Picture(c.tileWidth, c.tileHeight, back);
        // The pixels that are not what the tile puts there, and the first.
        const auto wrongPixels = [&](auto value, bool mirrored) {
            int wrong = 0;
            std::string first;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const int column = (mirrored ? c.width - 1 - x : x) % c.tileWidth;
                    if (At(window.canvas, x, y) == value(column, y % c.tileHeight)) continue;
                    if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
                }
            return std::to_string(wrong) + (wrong ? " from " + first : "");
        };
        plan.DrawFront(&window.canvas, 160);
        EXPECT_EQ(wrongPixels(front, false), "0");
        plan.DrawBack(&window.canvas, 160);
        EXPECT_EQ(wrongPixels(back, true), "0");
    }
}

TEST(PlanViewsTiling, AHighResolutionWithoutItsPatternDrawsNothing) {
    TestWindow window(6, 4);
    TPlan& plan = *window.plan;
    plan.frontPattern = Picture(2, 2, [](int, int) { return 1; });
    Fill(window.canvas, 0x1234);
    plan.DrawFront(&window.canvas, 480);
    EXPECT_EQ(At(window.canvas, 3, 3), 0x1234);
    // Any way out leaves the plan at the base resolution.
    EXPECT_EQ(plan.dpi, 160);
    plan.frontPatternHigh = Picture(4, 4, [](int, int) { return 7; });
    plan.DrawFront(&window.canvas, 480);
    EXPECT_EQ(At(window.canvas, 5, 3), 7);
    EXPECT_EQ(plan.dpi, 160);
}

TEST(PlanViewsTiling, HairVariantTilesAreDrawnAtRandomTileByTile) {
    TestWindow window(7, 5);
    TPlan& plan = *window.plan;
    plan.frontPattern = Picture(3, 2, [](int, int) { return 0x1000; });
    plan.frontHairPatterns[0] = Picture(3, 2, [](int, int) { return 0x2000; });
    plan.frontHairPatterns[1] = Picture(3, 2, [](int, int) { return 0x3000; });
    plan.hairVariantCount = 2;
    QbRandom::SetState(777);
    ReferenceRandom random(777);
    plan.DrawFront(&window.canvas, 160);
    // Rows of tiles from the top, tiles from the left: one choice each.
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            const uint16_t expected = uint16_t(0x1000 * (random(3) + 1));
            EXPECT_EQ(At(window.canvas, 3 * tx, 2 * ty), expected) << tx << "," << ty;
        }
    EXPECT_EQ(QbRandom::Next(), random.Next());
    // The back draws variants only when the hair covers the back.
    plan.backPattern = Picture(3, 2, [](int, int) { return 0x4000; });
    plan.backHairPatterns[0] = Picture(3, 2, [](int, int) { return 0x5000; });
    const uint32_t before = QbRandom::State();
    plan.DrawBack(&window.canvas, 160);
    EXPECT_EQ(QbRandom::State(), before);
    EXPECT_EQ(At(window.canvas, 0, 0), 0x4000);
}

TEST(PlanViewsTiling, AWovenDesignShowsItsRepeatAcrossTheCanvas) {
    TestWindow window(20, 19);
    TPlan& plan = *window.plan;
    MakePlainDesign(plan);
    QbRandom::Reset();
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 2, 160));
    plan.DrawFront(&window.canvas, 160);
    const TMorvatBitmap& front = *plan.frontPattern;
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(At(window.canvas, x, y), At(front, x % front.Width, y % front.Height));
}

// ---------------------------------------------------------------------------
// Old designs

TEST(PlanViewsOld, CellsAreColouredOneByOneAndTheBackIsMirrored) {
    TestWindow window(4, 3);
    TPlan& plan = *window.plan;
    SetSlot(plan, 0, MakeYarn(8, 4, 4, 4.0, {Colour(255, 0, 0)}));
    plan.oldFileFlag = 1;
    // Column 0 empty, 1 a direct green, 2 and 3 the red yarn.
    plan.frontMap = Map(4, 3, [](int x, int) {
        return x == 0 ? 0 : x == 1 ? 0x8000 | kGreen555 : 4;
    });
    plan.backMap = Map(4, 3, [](int x, int y) { return x == 0 && y == 0 ? 4 : 0; });
    plan.DrawFront(&window.canvas, TRgbColor(0x0000FF));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(At(window.canvas, 0, y), kBlue555);
        EXPECT_EQ(At(window.canvas, 1, y), kGreen555);
        EXPECT_EQ(At(window.canvas, 3, y), kRed555);
    }
    plan.DrawBack(&window.canvas, TRgbColor(kWhite));
    EXPECT_EQ(At(window.canvas, 3, 0), kRed555);
    EXPECT_EQ(At(window.canvas, 0, 0), kWhite555);
    EXPECT_EQ(At(window.canvas, 3, 1), kWhite555);
    // No map: the background alone.
    plan.backMap.reset();
    plan.DrawBack(&window.canvas, TRgbColor(0x0000FF));
    EXPECT_EQ(At(window.canvas, 3, 0), kBlue555);
}

// ---------------------------------------------------------------------------
// The yarn under a pixel

TEST(PlanViewsYarn, TheBackReadsTheMirroredCellOfItsOwnRepeat) {
    TestWindow window(10, 7);
    TPlan& plan = *window.plan;
    plan.option.modeFlag = 1;
    plan.frontMap = Map(4, 3, [](int x, int y) { return 8 * (4 * y + x + 1); });
    plan.backMap = Map(4, 3, [](int x, int y) { return 0x100 + 8 * (4 * y + x); });
    plan.frontPattern = Picture(4, 3, [](int, int) { return 0; });
    plan.backPattern = Picture(4, 3, [](int, int) { return 0; });
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(plan.GetYarn(x, y, false), 8 * (4 * (y % 3) + x % 4 + 1));
            // The back at x reads the back map where the front at width - 1 - x
            // reads the front map.
            const int column = (9 - x) % 4;
            EXPECT_EQ(plan.GetYarn(x, y, true), 0x100 + 8 * (4 * (y % 3) + column));
        }
    // A back repeat of its own width is taken modulo that width.
    plan.backPattern = Picture(3, 3, [](int, int) { return 0; });
    EXPECT_EQ(plan.GetYarn(0, 0, true), 0x100 + 8 * (9 % 3));
    // A side never woven, a direct colour and an empty cell give nothing.
    EXPECT_EQ(plan.GetYarn(0, 0, false), 8);
    plan.frontMap = Map(4, 3, [](int x, int) { return x == 0 ? 0x8000 | 8 : 0; });
    EXPECT_EQ(plan.GetYarn(0, 0, false), 0);
    EXPECT_EQ(plan.GetYarn(1, 0, false), 0);
    plan.backMap.reset();
    EXPECT_EQ(plan.GetYarn(0, 0, true), 0);
}

TEST(PlanViewsYarn, ExactSizeTurnsPatternPixelsIntoMapCellsByTheSavedGroups) {
    TestWindow window(10, 3);
    TPlan& plan = *window.plan;
    // Exact Size: warp groups of 2 and 2 map cells shown 4 and 1 pixels wide.
    plan.frontMap = Map(4, 3, [](int x, int y) { return 8 * (4 * y + x + 1); });
    plan.frontPattern = Picture(5, 3, [](int, int) { return 0; });
    plan.positionTables[0] = {2, 2};
    plan.positionTables[2] = {4, 1};
    plan.positionTables[1] = {3};
    plan.positionTables[3] = {3};
    // Column c of group 0 takes map cell trunc(c x 2 / 4 + 0.5).
    EXPECT_EQ(plan.GetYarn(0, 0, false), 8 * 1);
    EXPECT_EQ(plan.GetYarn(1, 0, false), 8 * 2);
    EXPECT_EQ(plan.GetYarn(2, 0, false), 8 * 2);
    EXPECT_EQ(plan.GetYarn(4, 0, false), 8 * 3);
    EXPECT_EQ(plan.GetYarn(9, 2, false), 8 * 11);
    // Tables that disagree with the arrangement are never read past.
    plan.positionTables[0] = {1000};
    plan.positionTables[2] = {5};
    EXPECT_EQ(plan.GetYarn(3, 0, false), 0);
}

TEST(PlanViewsYarn, OldDesignsAreReadCellForCell) {
    TestWindow window(4, 3);
    TPlan& plan = *window.plan;
    plan.oldFileFlag = 1;
    plan.frontMap = Map(4, 3, [](int x, int y) { return 8 * (4 * y + x + 1); });
    plan.backMap = Map(4, 3, [](int x, int y) { return 0x100 + 8 * (4 * y + x); });
    EXPECT_EQ(plan.GetYarn(1, 2, false), 8 * 10);
    EXPECT_EQ(plan.GetYarn(0, 1, true), 0x100 + 8 * 7);
    EXPECT_EQ(plan.GetYarn(4, 0, false), 0);
    EXPECT_EQ(plan.GetYarn(-1, 0, false), 0);
}

// ---------------------------------------------------------------------------
// Strips

namespace {

// Warp red, red, green, green; weft blue, blue, green, green: 4-pixel yarns
// at 40 per inch, so every stripe of two is 8 pixels and the strip of one
// repeat 16. The window's warp strip is 42 long (a length the mirror
// shows), the weft strip 40; both are 6 thick.
class StripTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakePlainDesign(plan);
        SetSlot(plan, 2, MakeYarn(8, 4, 4, 4.0, {Colour(0, 255, 0)}));
        plan.yarnArrange->Rows[0].push_back(Row(MakeYarnCode(2, 0), 2, 40));
        plan.yarnArrange->Rows[1].push_back(Row(MakeYarnCode(2, 0), 2, 40));
        for (TMorvatBitmap* bar : {&warpBar, &weftBar})
            bar->SetBottomUp(true);
        ASSERT_TRUE(warpBar.Create(42, 6, 16, nullptr));
        ASSERT_TRUE(weftBar.Create(6, 40, 16, nullptr));
        window.warpBarBitmap = &warpBar;
        window.weftBarBitmap = &weftBar;
        QbRandom::Reset();
    }
    TestWindow window{40, 40};
    TPlan& plan = *window.plan;
    TMorvatBitmap warpBar, weftBar;
};

} // namespace

TEST_F(StripTest, TheWarpStripRepeatsAcrossTheBarAndTheBackMirrorsIt) {
    ASSERT_EQ(plan.DrawWarpBar(&warpBar, kWhite, 160, false), 0u);
    ASSERT_TRUE(plan.warpBar);
    EXPECT_EQ(plan.warpBar->Width, 16);
    EXPECT_EQ(plan.warpBar->Height, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 42; ++x)
            ASSERT_EQ(At(warpBar, x, y), x % 16 < 8 ? kRed555 : kGreen555) << x << "," << y;
    ASSERT_EQ(plan.DrawWarpBar(&warpBar, kWhite, 160, true), 0u);
    for (int x = 0; x < 42; ++x)
        ASSERT_EQ(At(warpBar, x, 2), (41 - x) % 16 < 8 ? kRed555 : kGreen555) << x;
    EXPECT_EQ(plan.dpi, 160);
    EXPECT_TRUE(plan.columnBuffer.empty());
    EXPECT_TRUE(plan.yarnTable[0].empty());
}

TEST_F(StripTest, TheWeftStripRepeatsDownTheBar) {
    ASSERT_EQ(plan.DrawWeftBar(&weftBar, kWhite, 160), 0u);
    ASSERT_TRUE(plan.weftBar);
    EXPECT_EQ(plan.weftBar->Width, 6);
    EXPECT_EQ(plan.weftBar->Height, 16);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(At(weftBar, x, y), y % 16 < 8 ? kBlue555 : kGreen555) << x << "," << y;
    EXPECT_TRUE(plan.rowBuffer.empty());
}

TEST_F(StripTest, ASideNotMarkedReadyGetsOneCopyAndNoRowsDrawNothing) {
    plan.yarnArrange->WarpReady = 0;
    ASSERT_EQ(plan.DrawWarpBar(&warpBar, kWhite, 160, false), 0u);
    EXPECT_EQ(At(warpBar, 15, 0), kGreen555);
    EXPECT_EQ(At(warpBar, 16, 0), 0);
    EXPECT_EQ(At(warpBar, 41, 5), 0);

    Fill(weftBar, 0x1234);
    plan.yarnArrange->Rows[1].clear();
    EXPECT_EQ(plan.DrawWeftBar(&weftBar, kWhite, 160), 0u);
    EXPECT_EQ(At(weftBar, 3, 3), 0x1234);
}

TEST_F(StripTest, WithoutABarOnlyThePlansStripIsMadeAtTheResolution) {
    plan.MakeYarnImages(320);
    ASSERT_EQ(plan.DrawWarpBar(nullptr, kWhite, 320, false), 0u);
    ASSERT_TRUE(plan.warpBar);
    // Twice the window's strip thickness, the repeat at 320 dots per inch.
    EXPECT_EQ(plan.warpBar->Height, 12);
    EXPECT_EQ(plan.warpBar->Width, 32);
    EXPECT_EQ(At(*plan.warpBar, 0, 0), kRed555);
    EXPECT_EQ(At(*plan.warpBar, 31, 11), kGreen555);
    EXPECT_EQ(plan.dpi, 160);
}

TEST_F(StripTest, AYarnThatCannotBeLaidFailsTheStrip) {
    // One thread half an inch wide: wider than the strip can take.
    plan.yarnArrange->Rows[0] = {Row(MakeYarnCode(0, 0), 1, 2)};
    EXPECT_EQ(plan.DrawWarpBar(&warpBar, kWhite, 160, false), TPlan::kPlanCalcFailed);
    EXPECT_TRUE(plan.columnBuffer.empty());
    EXPECT_TRUE(plan.yarnTable[0].empty());
    EXPECT_EQ(At(warpBar, 0, 0), 0);
}

TEST_F(StripTest, OldDesignsLayTheirStripsStraightIntoTheBar) {
    plan.oldFileFlag = 1;
    plan.option.modeFlag = 1;
    ASSERT_EQ(plan.DrawWarpBarFront(&warpBar), 0u);
    // Ten yarns of 4 pixels fit 42 columns; the rest stays black.
    for (int x = 0; x < 42; ++x) {
        const uint16_t expected = x >= 40 ? 0 : (x % 16 < 8 ? kRed555 : kGreen555);
        ASSERT_EQ(At(warpBar, x, 1), expected) << x;
    }
    TMorvatBitmap front;
    front.SetBottomUp(true);
    ASSERT_TRUE(front.Create(42, 6, 16, nullptr));
    front.Assign(warpBar, SRCCOPY);
    ASSERT_EQ(plan.DrawWarpBarBack(&warpBar), 0u);
    for (int x = 0; x < 42; ++x)
        ASSERT_EQ(At(warpBar, x, 4), At(front, 41 - x, 4)) << x;
    ASSERT_EQ(plan.DrawWeftBar(&weftBar), 0u);
    EXPECT_EQ(At(weftBar, 2, 0), kBlue555);
    EXPECT_EQ(At(weftBar, 2, 8), kGreen555);
    EXPECT_EQ(At(weftBar, 2, 39), 0);
    EXPECT_TRUE(plan.rowBuffer.empty() && plan.columnBuffer.empty());
}

// ---------------------------------------------------------------------------
// Repeat size

TEST(PlanViewsRepeat, RepeatSizeCountsPassesOfTheArrangement) {
    TestWindow window(64, 64);
    TPlan& plan = *window.plan;
    MakePlainDesign(plan);
    QbRandom::Reset();
    ASSERT_TRUE(plan.MakeWeaving(&window.canvas, kWhite, 0, 160));
    int32_t w = 0, h = 0;
    plan.GetRepeatSize(1, 1, false, w, h);
    EXPECT_EQ(w, plan.lowExactPx[0] / plan.repeatCount[0]);
    EXPECT_EQ(h, plan.lowExactPx[1] / plan.repeatCount[1]);
    int32_t w3 = 0, h2 = 0;
    plan.GetRepeatSize(3, 2, false, w3, h2);
    EXPECT_EQ(w3, 3 * w);
    EXPECT_EQ(h2, 2 * h);
    plan.option.modeFlag = 1;
    plan.GetRepeatSize(1, 1, false, w, h);
    EXPECT_EQ(w, plan.lowTableA[0][0]);
}
