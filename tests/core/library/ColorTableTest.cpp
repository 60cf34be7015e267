/*
 * Tests the texts shown for a colour, namely its kind, its code and the chart's status line, and
 * the count of pixel shares. None of the tests loads a colour book, so a colour that needs one
 * falls back to its complement values.
 */
#include "ColorTable.h"

#include "ColorLibrary.h"
#include "MorvatBitmap.h"
#include "Tclrutil.h"

#include <gtest/gtest.h>

TEST(ColorTableTest, KindTextsFollowTheLowFlagBitsAndMarkUserColours) {
    struct Case {
        uint16_t flags;
        uint16_t code;
        const char* text;
    };
    // With kind 0, a code other than 0 makes a printer colour. The user bit wraps the text of the
    // kind, and the name bit leaves that text unchanged.
    const Case cases[] = {
        {0, 0, "Normal Color"},          {0, 12, "Printer Color"},
        {1, 0, "PT 1000 Color"},         {2, 0, "PT Textile Color"},
        {3, 0, "QB Standard Color"},     {4, 0, "QB Textile Color"},
        {5, 0, "Pantone Color"},         {6, 0, "PANTONE\u00AE Color"},
        {kColorUser | 3, 0, "User (QB Standard Color)"},
        {kColorUser | kColorHasName, 0, "User (Normal Color)"},
    };
    for (const Case& c : cases) {
        TColorData color;
        color.Flags = c.flags;
        color.Code = c.code;
        EXPECT_EQ(ColorKindText(color), QString::fromUtf8(c.text)) << c.flags;
    }
}

TEST(ColorTableTest, CodesOfGuideColoursPlainColoursAndUserColours) {
    TColorData guide;
    guide.SetPrinterColor(17, 3, 1, 2, 3);
    EXPECT_EQ(ColorTableCode(guide), TPrinterColor::CodeText(17, 3));
    TColorData plain;
    plain.SetNormal(1, 2, 3);
    EXPECT_EQ(ColorTableCode(plain), QString());
    // A user colour of kind 0 without a code: empty parentheses.
    TColorData user;
    user.SetUserColor(0, 0, 9, 9, 9, QStringLiteral("mine.ucl"), QStringLiteral("Sky"));
    EXPECT_EQ(ColorTableCode(user), QStringLiteral("mine.ucl - Sky:()"));
}

TEST(ColorTableTest, PixelSharesCountEveryIndexOfAnEightBitCanvasOnly) {
    TMorvatBitmap picture;
    ASSERT_TRUE(picture.Create(4, 2, 8, nullptr));
    const uint8_t values[8] = {1, 1, 1, 2, 1, 1, 250, 2};
    // Pixels are written through ScanLine row by row, so the test does not depend on how rows are
    // laid out in memory.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) picture.ScanLine(y)[x] = values[y * 4 + x];
    std::array<double, 256> shares{};
    ASSERT_EQ(CountPixelShares(picture, shares), 0u);
    // Index 1 fills five of the eight pixels: 5 * 100 / 8 = 62.5.
    EXPECT_DOUBLE_EQ(shares[1], 62.5);
    EXPECT_DOUBLE_EQ(shares[2], 25.0);
    EXPECT_DOUBLE_EQ(shares[250], 12.5);
    EXPECT_EQ(shares[0], 0.0);
    TMorvatBitmap fabric;
    ASSERT_TRUE(fabric.Create(4, 2, 16, nullptr));
    // The array still holds the shares of the first picture; for a 16-bit canvas the call succeeds
    // and sets them all to 0.
    ASSERT_EQ(CountPixelShares(fabric, shares), 0u);
    for (double s : shares) EXPECT_EQ(s, 0.0);
}

TEST(ColorTableTest, TheChartStatusLineNamesNumberKindAndCode) {
    TColorData plain;
    plain.SetNormal(255, 0, 10);
    // The index given is one above the number shown, and the parts are complements: 255 - 10 =
    // 245.
    EXPECT_EQ(ChartStatusText(plain, 1), QStringLiteral(" 0 : (Normal Color) :  0 - 255 - 245"));
    TColorData guide;
    guide.SetPrinterColor(17, 3, 1, 2, 3);
    EXPECT_EQ(ChartStatusText(guide, 251),
              QStringLiteral(" 250 : (Printer Color) : ") + TPrinterColor::CodeText(17, 3));
    // A user colour of kind 0 without a code: a trailing blank, no parentheses.
    TColorData user;
    user.SetUserColor(0, 0, 9, 9, 9, QStringLiteral("mine.ucl"), QStringLiteral("Sky"));
    EXPECT_EQ(ChartStatusText(user, 5), QStringLiteral(" 4 : (User Color) : mine.ucl - Sky "));
    // A PT Textile colour its book does not know (no book loaded) shows CMY.
    TColorData textile;
    textile.SetPantoneTextile(12, 1, 0, 0, 0);
    EXPECT_EQ(ChartStatusText(textile, 2),
              QStringLiteral(" 1 : (PT Textile Color) :  255 - 255 - 255"));
}
