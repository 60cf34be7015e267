// Print pages composed without a printer (or with a described one): the
// page size decision, where each piece of the design lands, how far it is
// cut, the tiling of the print-resolution repeats and the refusals.
#include "PageTestSupport.h"
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageComposer.h"
#include "PageRows.h"
#include "Palettes.h"
#include "Plan.h"
#include "Prompter.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace pagetest;

class PageComposerTest : public ::testing::Test {
protected:
    void SetUp() override { SetPrompter(&prompter); }
    void TearDown() override { SetPrompter(nullptr); }
    ScriptedPrompter prompter;
    TPrinterPage noPrinter;
};

TEST(PageSizeTest, A4PageFollowsThePrinterOrTheFixedPage) {
    struct Case {
        TPrinterPage printer;
        int dpi, width, height;
    } cases[] = {
        {{}, 160, 1260, 1782},
        {{}, 320, 2520, 3564},
        {{}, 480, 3780, 5346},
        {{true, 4961, 7016, 600, 600}, 160, 1322, 1870},
        {{true, 4961, 7016, 600, 600}, 480, 3968, 5612},
        {{true, 2400, 3300, 300, 600}, 160, 1280, 880},
    };
    for (const Case& c : cases) {
        const QSize size = A4PageSize(c.printer, c.dpi);
        EXPECT_EQ(size, QSize(c.width, c.height)) << c.dpi;
    }
}

TEST(PrintResolutionTest, TheCommandsDecisionTable) {
    struct Case {
        TPrintKind kind;
        bool high;
        int statusDpi;
        bool hair;
        int canvasDpi;
        int weaveDpi;
        bool highComposer;
        int pageDpi;
    } cases[] = {
        {pkImage, false, 480, false, 160, 0, false, 160},     // not ticked: no weaving
        {pkImage, true, 480, false, 160, 480, true, 480},     // the default 480
        {pkFree, true, 720, false, 160, 720, true, 720},
        {pkRepeat, true, 300, false, 160, 320, true, 320},    // raised into the range
        {pkImageChip, true, 5000, false, 160, 720, true, 720}, // lowered into the range
        {pkFrontBack, true, 480, true, 160, 160, false, 160}, // hair: woven at 160
        {pkProductDataA, true, 480, false, 200, 0, false, 160},
        {pkProductDataB, false, 480, false, 200, 0, false, 160},
        {pkFreeHeader, false, 480, false, 200, 0, false, 200}, // the canvas resolution
    };
    for (const Case& c : cases) {
        const TPrintResolution r = DecidePrintResolution(c.kind, c.high, c.statusDpi, c.hair, c.canvasDpi);
        EXPECT_EQ(r.weaveDpi, c.weaveDpi) << c.kind << " " << c.statusDpi;
        EXPECT_EQ(r.high, c.highComposer) << c.kind << " " << c.statusDpi;
        EXPECT_EQ(r.pageDpi, c.pageDpi) << c.kind << " " << c.statusDpi;
    }
}

TEST_F(PageComposerTest, ImagePageCutsALargeBodyToItsLeftAndBottom) {
    PageWindow window(1400, 1900);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeImagePage(page));
    ASSERT_EQ(page.Width, 1260);
    ASSERT_EQ(page.Height, 1782);
    EXPECT_EQ(window.pageWidth, 1260);
    EXPECT_EQ(window.pageHeight, 1782);
    const int bodyW = 1260 - 32 - 16, bodyH = 1782 - 32 - 76, srcY = 1900 - bodyH;
    // The warp strip at (5, 40), the body below it, the weft strip beside.
    EXPECT_EQ(At(page, 5, 40), At(window.warp, 0, 0));
    EXPECT_EQ(At(page, 5 + bodyW - 1, 40 + 31), At(window.warp, bodyW - 1, 31));
    EXPECT_EQ(At(page, 5, 32 + 45), At(window.body, 0, srcY));
    EXPECT_EQ(At(page, 5 + bodyW - 1, 32 + 45 + bodyH - 1), At(window.body, bodyW - 1, 1899));
    EXPECT_EQ(At(page, bodyW + 10, 32 + 45), At(window.weft, 0, srcY));
    EXPECT_EQ(At(page, bodyW + 10 + 31, 32 + 45 + bodyH - 1), At(window.weft, 31, 1899));
    // The gap between body and weft strip stays white.
    EXPECT_EQ(At(page, 5 + bodyW + 2, 32 + 50), kWhite555);
}

TEST_F(PageComposerTest, ImagePageOnAPageTooSmallForTheBodyIsRefused) {
    PageWindow window(100, 100);
    const TPrinterPage tiny{true, 40, 2000, 160, 160};
    TPageComposer composer(window, tiny);
    TMorvatBitmap page;
    EXPECT_FALSE(composer.ComposeImagePage(page));
    EXPECT_FALSE(composer.ComposeImageChipPage(page));
}

TEST_F(PageComposerTest, FreePageIsExactlyTheDesignWithItsStrips) {
    PageWindow window(120, 90);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeFreePage(page));
    EXPECT_EQ(page.Width, 120 + 5 + 32);
    EXPECT_EQ(page.Height, 32 + 5 + 90);
    EXPECT_EQ(At(page, 7, 3), At(window.warp, 7, 3));
    EXPECT_EQ(At(page, 119, 37 + 89), At(window.body, 119, 89));
    EXPECT_EQ(At(page, 125 + 31, 37), At(window.weft, 31, 0));

    // With a header the page is as wide as the A4 page, the legend below.
    TMorvatBitmap header;
    ASSERT_TRUE(composer.ComposeFreeHeaderPage(header));
    EXPECT_EQ(header.Width, 1260);
    EXPECT_GT(header.Height, 32 + 5 + 90);
    EXPECT_EQ(At(header, 119, 37 + 89), At(window.body, 119, 89));
}

TEST_F(PageComposerTest, RepeatPageTilesTheBottomLeftRepeat) {
    PageWindow window(200, 150);
    TPlan& plan = *window.plan;
    WeavePlain(window, plan);
    int32_t rw = 0, rh = 0;
    plan.GetRepeatSize(1, 1, false, rw, rh);
    ASSERT_GT(rw, 0);
    ASSERT_GT(rh, 0);
    TPageComposer composer(window, noPrinter);
    for (auto [across, down] : {std::pair{1, 1}, std::pair{3, 2}}) {
        TMorvatBitmap page;
        ASSERT_TRUE(composer.ComposeRepeatPage(page, across, down));
        ASSERT_EQ(page.Width, rw * across);
        ASSERT_EQ(page.Height, rh * down);
        for (int y = 0; y < page.Height; ++y)
            for (int x = 0; x < page.Width; ++x)
                ASSERT_EQ(At(page, x, y), At(window.body, x % rw, 150 - rh + y % rh)) << x << "," << y;
    }
}

TEST_F(PageComposerTest, RepeatPageBeyondTheBitmapLimitIsRefusedWithAMessage) {
    PageWindow window(200, 150);
    TPlan& plan = *window.plan;
    WeavePlain(window, plan);
    // A repeat wider than the canvas is cut to the canvas; 99 x 99 of a
    // repeat this size stays within the limits ...
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    EXPECT_TRUE(composer.ComposeRepeatPage(page, 99, 99));
    EXPECT_TRUE(prompter.shown().empty());
    // ... a repeat as large as a big canvas is not.
    PageWindow large(3000, 3000);
    WeavePlain(large, *large.plan);
    large.plan->lowTableA[0] = {700};
    large.plan->lowTableB[0] = {700};
    TPageComposer big(large, noPrinter);
    EXPECT_FALSE(big.ComposeRepeatPage(page, 99, 1));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Too Big Pattern"));
    EXPECT_FALSE(big.ComposeRepeatPage(page, 0, 1));
}

// The print-resolution repeats of a plan, made by hand: P 7 x 5 and Pb
// 7 x 5 carrying their cell, the warp strip 11 x 64, the weft strip 64 x 9.
void GivePrintRepeats(TPlan& plan) {
    auto make = [](int w, int h, uint16_t tag) {
        auto b = std::make_unique<TMorvatBitmap>();
        Paint(*b, w, h, true, [tag](int x, int y) { return tag | (x & 0x3F) | ((y & 0x3F) << 6); });
        return b;
    };
    plan.frontPatternHigh = make(7, 5, 0x0000);
    plan.backPatternHigh = make(7, 5, 0x1000);
    plan.warpBar = make(11, 64, 0x2000);
    plan.weftBar = make(64, 9, 0x3000);
}

uint16_t Tag(int x, int y, uint16_t tag) {
    return uint16_t(tag | (x & 0x3F) | ((y & 0x3F) << 6));
}

TEST_F(PageComposerTest, ImagePageAt320DoublesEveryLayoutLengthAndAnchorsTheBottom) {
    PageWindow window(300, 200);
    GivePrintRepeats(*window.plan);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeImagePageHigh(page, 320));
    ASSERT_EQ(page.Width, 2520);
    ASSERT_EQ(page.Height, 3564);
    const int warpH = 64, bodyW = 600, bodyH = 400;
    // Warp strip rows 80 .. 143 from column 10, tiled across.
    for (int r = 0; r < warpH; r += 9)
        for (int c = 0; c < bodyW; c += 13)
            ASSERT_EQ(At(page, 10 + c, 80 + r), Tag(c % 11, r, 0x2000));
    // The body's last row is the repeat's last row; every row above steps
    // back through the repeat with its period.
    const int bottom = 90 + warpH + bodyH - 1;
    for (int k = 0; k < bodyH; k += 3)
        for (int c = 0; c < bodyW; c += 17)
            ASSERT_EQ(At(page, 10 + c, bottom - k), Tag(c % 7, 4 - k % 5, 0)) << k << "," << c;
    // Weft strip beside the body from column 20 + bodyW, bottom-anchored too.
    for (int k = 0; k < bodyH; k += 7)
        ASSERT_EQ(At(page, 20 + bodyW + 5, bottom - k), Tag(5, 8 - k % 9, 0x3000));
    // Nothing outside: the gap left of the body and below it is white.
    EXPECT_EQ(At(page, 9, bottom), kWhite555);
    EXPECT_EQ(At(page, 10, bottom + 1), kWhite555);
    // The repeats are handed back to the plan's owner: freed.
    EXPECT_FALSE(window.plan->frontPatternHigh);
    EXPECT_FALSE(window.plan->warpBar);
    EXPECT_TRUE(window.plan->backPatternHigh);
}

TEST_F(PageComposerTest, FrontBackAtHighResolutionMirrorsTheBackAndItsWarpStrip) {
    PageWindow window(300, 200);
    GivePrintRepeats(*window.plan);
    // A back side exists once the back was woven.
    window.plan->backMap = std::make_unique<TYarnMap>();
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    bool print = false;
    ASSERT_TRUE(composer.ComposeFrontBackPageHigh(page, print, 320));
    EXPECT_TRUE(print);
    const int H2 = 3564 / 2, warpH = 64, bodyW = 600, bodyH = 400;
    const int frontBottom = 170 + warpH + bodyH - 1, backBottom = H2 + 106 + warpH + bodyH - 1;
    for (int k = 0; k < bodyH; k += 11)
        for (int c = 0; c < bodyW; c += 13) {
            ASSERT_EQ(At(page, 40 + c, frontBottom - k), Tag(c % 7, 4 - k % 5, 0));
            ASSERT_EQ(At(page, 40 + bodyW - 1 - c, backBottom - k), Tag(c % 7, 4 - k % 5, 0x1000));
        }
    for (int c = 0; c < bodyW; c += 19) {
        ASSERT_EQ(At(page, 40 + c, 160 + 5), Tag(c % 11, 5, 0x2000));
        ASSERT_EQ(At(page, 40 + bodyW - 1 - c, H2 + 96 + 5), Tag(c % 11, 5, 0x2000));
    }
    // The weft strips are not mirrored.
    EXPECT_EQ(At(page, 60 + bodyW + 2, backBottom), Tag(2, 8, 0x3000));
    EXPECT_EQ(At(page, 60 + bodyW + 2, frontBottom), Tag(2, 8, 0x3000));
}

TEST_F(PageComposerTest, FrontBackWithoutABackSidePrintsNothing) {
    PageWindow window(300, 200);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    bool print = true;
    EXPECT_TRUE(composer.ComposeFrontBackPage(page, print));
    EXPECT_FALSE(print);
    print = true;
    EXPECT_TRUE(composer.ComposeFrontBackPageHigh(page, print, 480));
    EXPECT_FALSE(print);
    EXPECT_EQ(prompter.shown().size(), 2u);
    EXPECT_FALSE(page.HasPixels());
}

TEST_F(PageComposerTest, MissingOrEmptyRepeatsAtHighResolutionFail) {
    PageWindow window(300, 200);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    bool print = true;
    EXPECT_FALSE(composer.ComposeImagePageHigh(page, 480));
    EXPECT_FALSE(composer.ComposeImageChipPageHigh(page, 480));
    EXPECT_FALSE(composer.ComposeFreePageHigh(page, 480));
    EXPECT_FALSE(composer.ComposeFreeHeaderPageHigh(page, 480));
    EXPECT_FALSE(composer.ComposeRepeatPageHigh(page, 2, 2));
    GivePrintRepeats(*window.plan);
    window.plan->weftBar = std::make_unique<TMorvatBitmap>(); // no pixels
    EXPECT_FALSE(composer.ComposeFreePageHigh(page, 480));
    (void)print;
}

TEST_F(PageComposerTest, FreePageAtHighResolutionStartsFromTheRepeatTop) {
    PageWindow window(30, 20);
    GivePrintRepeats(*window.plan);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeFreePageHigh(page, 480));
    const int warpH = 96, weftW = 96, w = 90, h = 60, gap = 15;
    ASSERT_EQ(page.Width, gap + w + weftW);
    ASSERT_EQ(page.Height, gap + warpH + h);
    for (int k = 0; k < h; ++k)
        for (int c = 0; c < w; ++c)
            ASSERT_EQ(At(page, c, gap + warpH + k), Tag(c % 7, k % 5, 0));
    EXPECT_EQ(At(page, gap + w + 3, gap + warpH + 10), Tag(3, 10 % 9, 0x3000));
}

TEST_F(PageComposerTest, RepeatPageAtHighResolutionTilesTheWovenRepeat) {
    PageWindow window(200, 150);
    TPlan& plan = *window.plan;
    WeavePlain(window, plan);
    plan.MakeYarnImages(320);
    ASSERT_TRUE(plan.MakeWeaving(nullptr, 0xFFFFFF, 2, 320));
    ASSERT_TRUE(plan.frontPatternHigh);
    TPageComposer composer(window, noPrinter);
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeRepeatPageHigh(page, 2, 3));
    int32_t rw = 0, rh = 0;
    plan.GetRepeatSize(1, 1, true, rw, rh);
    ASSERT_EQ(page.Width, 2 * rw);
    ASSERT_EQ(page.Height, 3 * rh);
    const TMorvatBitmap& P = *plan.frontPatternHigh;
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x)
            ASSERT_EQ(At(page, x, y), At(P, x % P.Width, y % P.Height));
    plan.MakeYarnImages(160);
}

TEST_F(PageComposerTest, HeaderLengthsScaleWithTheResolution) {
    PageWindow window(100, 100);
    TPageComposer composer(window, noPrinter);
    for (int dpi : {160, 320, 480}) {
        TMorvatBitmap page;
        const QSize size = A4PageSize(noPrinter, dpi);
        ASSERT_TRUE(CreatePage(page, size.width(), size.height()));
        window.pageWidth = size.width();
        window.pageHeight = size.height();
        ASSERT_TRUE(composer.DrawPageHeader(page, 0, dpi));
        const int s = dpi / 160;
        // The band's lower edge and the frame's upper edge, purple and black.
        EXPECT_NE(At(page, size.width() / 2, 30 * s), kWhite555) << dpi;
        EXPECT_EQ(At(page, size.width() / 2, 33 * s), kWhite555) << dpi;
        EXPECT_EQ(At(page, size.width() / 2, 35 * s), 0) << dpi;
        EXPECT_EQ(At(page, 0, size.height() - 1 - 22 * s), 0) << dpi;
    }
}

} // namespace

namespace {

// A band is moved to the next page only when a page break would cross it.
TEST(UnbrokenBandTopTest, MovesABandThatAPageBreakWouldCut) {
    struct Case {
        int64_t top, height, pageHeight, expected;
    };
    const Case cases[] = {
        {1797, 500, 1826, 1826},  // 29 dots left on the page: to the next page
        {100, 500, 1826, 100},    // fits below the design
        {1326, 500, 1826, 1326},  // ends exactly at the break
        {3700, 500, 1826, 3700},  // on the third page, fits
        {3500, 500, 1826, 3652},  // crosses the second break
        {1797, 2000, 1826, 1797}, // taller than a page: stays
        {1797, 500, 0, 1797},     // no page
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnbrokenBandTop(c.top, c.height, c.pageHeight), c.expected) << c.top;
}

} // namespace
