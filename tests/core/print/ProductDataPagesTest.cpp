// The product data pages: pages A and B run over whole pages with a header
// on each, the weave pictures' sizes and paging, the memo blocks, and the
// sheet C page stacked from its pieces.
#include "PageComposer.h"
#include "PageTestSupport.h"
#include "Prompter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

constexpr uint16_t kPurple555 = (16 << 10) | 16; // (128, 0, 128)

class ProductDataPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPrompter(&prompter);
        window = std::make_unique<PageWindow>(200, 150);
        WeavePlain(*window, *window->plan);
    }
    void TearDown() override { SetPrompter(nullptr); }

    // Weave slot 0 a 4 x 4 twill on four shafts; the pictures show it.
    void UseTwillWeave() {
        TTextureArrange& a = *window->plan->textureArrange;
        TTextureChoice& w = a.Slots[0];
        w.Width = 4;
        w.Height = 4;
        w.Cells = {1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1};
        a.TextureCount = 1;
        a.ArrayMode = 1;
    }

    ScriptedPrompter prompter;
    std::unique_ptr<PageWindow> window;
    TPrinterPage noPrinter;
};

TEST_F(ProductDataPagesTest, WeavePictureOfA4By4TwillUses16DotCells) {
    UseTwillWeave();
    TPageComposer composer(*window, noPrinter);
    int32_t height = 0;
    ASSERT_TRUE(composer.EstimateTexturePictureHeight(1260, height));
    EXPECT_EQ(height, (4 + 4) * 16 + 94);
    EXPECT_EQ(height, 222);

    TMorvatBitmap page;
    ASSERT_TRUE(CreatePage(page, 1260, 1782 * 2));
    window->pageWidth = 1260;
    window->pageHeight = 1782;
    // Started too near a page's end, the picture moves 45 below the next top.
    int32_t y = 1700;
    ASSERT_TRUE(composer.DrawTexturePictures(page, y, 1782));
    EXPECT_EQ(y, 1782 + 45 + 222);
    // The drawdown's first cell (16 dots from (10 + 11, 1827 + 20)) is red.
    EXPECT_EQ(At(page, 10 + 11 + 8, 1827 + 20 + 8), 0x7C00);
    // The lifting plan starts at x = 4 x 16 + 53 = 117 and the threading at
    // y = 4 x 16 + 57 = 121 within the picture.
    EXPECT_EQ(At(page, 10 + 117 + 8 - 16, 1827 + 20 + 8), kWhite555);
    y = 45;
    ASSERT_TRUE(composer.DrawTexturePictures(page, y, 1782));
    EXPECT_EQ(y, 45 + 222);
}

TEST_F(ProductDataPagesTest, PageAIsWholePagesEachWithItsHeader) {
    UseTwillWeave();
    TPageComposer composer(*window, noPrinter);
    TProductDataAValues values;
    values.texts[3] = "12.5";
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeProductDataAPage(page, values));
    ASSERT_EQ(page.Width, 1260);
    ASSERT_GE(page.Height, 1782);
    EXPECT_EQ(page.Height % 1782, 0);
    for (int top = 0; top < page.Height; top += 1782)
        EXPECT_EQ(At(page, 630, top), kPurple555) << top;
    // A weft width that is not a number draws no tables; the page is still made.
    values.texts[3] = "wide";
    EXPECT_EQ(composer.DrawYarnWeightTables(page, 100, 1782, values), 0);
    ASSERT_TRUE(composer.ComposeProductDataAPage(page, values));
}

// The weight table's heads, in centimetres the longest ("Weight (kg/m)"),
// stay between the lines of their cells: the strip on each side of every
// inner column line is white over the whole head row.
TEST_F(ProductDataPagesTest, PageAHeadsStayInsideTheirCells) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.path() + "/English.lqa");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[MainImage]\nLength=30\n5=Warp\n6=Weft\n7=Yarn No\n13=Weight\n21=Threads\n");
    file.close();
    ASSERT_TRUE(window->texts.LoadFromFile(folder.path(), "English", "MainImage"));
    window->displayUnit = uCm;
    TPageComposer composer(*window, noPrinter);
    TProductDataAValues values;
    values.texts[3] = "12.5";
    TMorvatBitmap page;
    ASSERT_TRUE(CreatePage(page, 1260, 1782));
    const int32_t y = 100;
    ASSERT_GT(composer.DrawYarnWeightTables(page, y, 1782, values), y);
    const int32_t tw = (1260 - 11 - 10 - 10) / 2;
    for (const int32_t x0 : {10, 10 + tw + 10})
        for (int column = 1; column < 6; ++column) {
            const int32_t line = x0 + column * (tw / 6);
            for (int32_t row = y + 30 + 2; row < y + 60 - 1; ++row)
                for (const int32_t x : {line - 2, line - 1, line + 1, line + 2})
                    ASSERT_EQ(At(page, x, row), kWhite555)
                        << "column " << column << " at " << x << "," << row;
        }
}

TEST_F(ProductDataPagesTest, PageBRestoresTheArrangementModeAndPagesItsMemos) {
    UseTwillWeave();
    TPlan& plan = *window->plan;
    for (int i = 0; i < 60; ++i)
        plan.productMemo1 << QStringLiteral("line %1").arg(i);
    plan.productMemo2 << "one"
                      << "two";
    TPageComposer composer(*window, noPrinter);
    TMorvatBitmap page;
    ASSERT_TRUE(composer.ComposeProductDataBPage(page));
    EXPECT_EQ(plan.textureArrange->ArrayMode, 1);
    // Sixty memo lines run past the first page: at least two pages, each
    // with the fixed-resolution header.
    ASSERT_GE(page.Height, 2 * 1782);
    EXPECT_EQ(page.Height % 1782, 0);
    for (int top = 0; top < page.Height; top += 1782)
        EXPECT_EQ(At(page, 630, top), kPurple555) << top;
    EXPECT_EQ(composer.GetMemoBlockHeight(true), 40 * 60 + 10);
    plan.productMemo1.clear();
    EXPECT_EQ(composer.GetMemoBlockHeight(true), 0);
    EXPECT_EQ(composer.DrawMemoBlock(page, 500, true), 500);
    // The second block ends no lower than 30 dots above its page's end.
    window->pageHeight = 1782;
    for (int i = 0; i < 60; ++i)
        plan.productMemo2 << QStringLiteral("more %1").arg(i);
    EXPECT_EQ(composer.DrawMemoBlock(page, 1000, false), 1782 - 30 + 10);
}

// Page B prints the weight with four decimals as the dialogs show it, also
// when an older file kept it shorter: "0.267" prints as "0.2670" does.
TEST_F(ProductDataPagesTest, PageBPrintsTheWeightWithFourDecimals) {
    TPlan& plan = *window->plan;
    TPageComposer composer(*window, noPrinter);
    const auto printed = [&](const char* weight) {
        plan.productTexts[8] = QString::fromLatin1(weight);
        TMorvatBitmap page;
        EXPECT_TRUE(CreatePage(page, 1260, 400));
        composer.DrawProductDataBValues(page, 0);
        return page.Image().copy(); // the page's own pixels go with it
    };
    const QImage four = printed("0.2670");
    EXPECT_EQ(printed("0.267"), four);
    EXPECT_EQ(printed("0,267"), four);
    EXPECT_NE(printed("0.2671"), four); // the weight's cell is drawn at all
}

TEST_F(ProductDataPagesTest, SheetCPageStacksThePiecesWithTwoWhiteRows) {
    TPageComposer composer(*window, noPrinter);
    TMorvatBitmap page;
    EXPECT_FALSE(composer.ComposeProductDataCPage(page, {}));
    const auto drawer = [](TMorvatBitmap& piece, int index, int32_t& w, int32_t& h) {
        w = index == 0 ? 300 : 350; // wider pieces are cut at the header's width
        h = 10 + index;
        piece.Create(w, h, 24, nullptr);
        piece.FillRect(0x0000FF, QRect(0, 0, w, h)); // red as a COLORREF
        return true;
    };
    ASSERT_TRUE(composer.ComposeProductDataCPage(page, drawer));
    EXPECT_EQ(page.Width, 300);
    int expected = 0;
    for (int i = 0; i < 7; ++i)
        expected += 10 + i + 2;
    EXPECT_EQ(page.Height, expected);
    const QImage image = page.Image();
    EXPECT_EQ(image.pixelColor(5, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 10), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(5, 12), QColor(255, 0, 0));
}

TEST(YarnLegendLineTest, CountsPliesAndTwistAsTheLegendPrintsThem) {
    struct Case {
        uint8_t system;
        std::vector<int16_t> plies; // empty: a single yarn of count 20
        uint8_t twistZ;
        const char* line;
    } cases[] = {
        {0x80, {}, 1, "Yarn: 1~8>    20 Cotton,   1 twist yarn,  Z twist,  12.50 TPI."},
        {0x80, {30, 30}, 0, "Yarn: 1~8>  30 /  2  Cotton,  2 twist yarn, S twist , 12.50 TPI."},
        {0x80, {30, 40}, 0, "Yarn: 1~8>  30*40 /  2  Cotton,  2 twist yarn, S twist , 12.50 TPI."},
        {0x81, {30, 40}, 1, "Yarn: 1~8>   2 / 30*40  Worsted,  2 twist yarn, Z twist , 12.50 TPI."},
    };
    for (const Case& c : cases) {
        TYarnData yarn;
        yarn.CountSystem = c.system;
        yarn.Infor.TwistZ = c.twistZ;
        yarn.Infor.Tpi = 12.5;
        yarn.Infor.CountValue = 20;
        yarn.Infor.PlyCount = uint8_t(c.plies.empty() ? 1 : c.plies.size());
        for (int16_t count : c.plies) {
            yarn.Infor.Children.emplace_back();
            yarn.Infor.Children.back().CountValue = count;
        }
        EXPECT_EQ(YarnLegendLine("Yarn: 1~8> ", yarn), QString::fromLatin1(c.line));
    }
}

} // namespace
