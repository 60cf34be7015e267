/*
 * Checks how a canvas gets its size in dots from paper type, resolution and orientation, and how
 * that size is written as text. DPI and Landscape must be set in the record before SetCanvasInfo,
 * which uses them to fill Width and Height. Expected sizes come from whole-number arithmetic, with
 * one dot less where the exact product falls just short of a whole number.
 */
#include "CanvasInfo.h"

#include <gtest/gtest.h>

namespace {

// Dots of a side by exact rational arithmetic: the side's double value is
// mantissa / 2^52-ish exactly; compare with the decimal product minus one
// where the double lies below the decimal value.
struct Paper {
    uint8_t type;
    int shortTenths, longTenths; // decimal sides in tenths of an inch
    bool shortBelow, longBelow;  // the double of the side lies below the decimal
};

const Paper kPapers[] = {
    {cstA4, 78, 110, true, false},    {cstA3, 110, 156, false, true},
    {cstA2, 156, 220, true, false},   {cstA1, 220, 312, false, true},
    {cstA0, 312, 440, true, false},   {cstLetter, 80, 103, false, false},
    {cstLegal, 80, 132, false, true}, {cstTabloid, 103, 160, false, false},
};

// For 7.8 inches at 160 DPI the decimal product is 1248, but the double nearest 7.8 lies slightly
// below it, so the exact product truncates to 1247. A plain double multiplication would round up
// to 1248 and miss this. Where the product has a fraction anyway, the tiny error cannot change the
// whole part.
int ExactDots(int dpi, int tenths, bool below) {
    const int whole = dpi * tenths / 10;
    const bool exact = dpi * tenths % 10 == 0;
    return exact && below ? whole - 1 : whole;
}

TEST(CanvasInfo, EveryPaperAtTheThreeResolutions) {
    for (const Paper& p : kPapers)
        for (int dpi : {160, 320, 480})
            for (uint8_t landscape : {0, 1}) {
                CanvasInfo c;
                c.DPI = static_cast<uint16_t>(dpi);
                c.Landscape = landscape;
                SetCanvasInfo(c, p.type, 0, 0);
                const int s = ExactDots(dpi, p.shortTenths, p.shortBelow);
                const int l = ExactDots(dpi, p.longTenths, p.longBelow);
                EXPECT_EQ(c.Width, landscape ? l : s) << int(p.type) << " at " << dpi;
                EXPECT_EQ(c.Height, landscape ? s : l) << int(p.type) << " at " << dpi;
            }
}

TEST(CanvasInfo, SizesAt160AndTheEdgeCases) {
    CanvasInfo c;
    // The record still has its defaults here, which must amount to 160 DPI in portrait.
    SetCanvasInfo(c, cstA4, 0, 0);
    EXPECT_EQ(c.Width, 1247);
    EXPECT_EQ(c.Height, 1760);
    SetCanvasInfo(c, cstA0, 0, 0);
    EXPECT_EQ(c.Width, 4991);
    EXPECT_EQ(c.Height, 7040);
    SetCanvasInfo(c, cstLegal, 0, 0);
    EXPECT_EQ(c.Height, 2111);
    // The decimal products are 39, 780 and 2340, each reduced by one.
    for (auto [dpi, width] : {std::pair{5, 38}, {100, 779}, {300, 2339}}) {
        c.DPI = static_cast<uint16_t>(dpi);
        SetCanvasInfo(c, cstA4, 0, 0);
        EXPECT_EQ(c.Width, width) << dpi;
    }
    c.DPI = 10;
    SetCanvasInfo(c, cstLetter, 0, 0);
    EXPECT_EQ(c.Height, 103);
    // A user-defined size is taken from the last two arguments as dots; the named papers ignore
    // them.
    SetCanvasInfo(c, cstUserDefined, 500, 300);
    EXPECT_EQ(c.Width, 500);
    EXPECT_EQ(c.Height, 300);
    // Unknown types fall back to A4. The resolution is set again because the Letter check left it
    // at 10.
    for (uint8_t odd : {9, 200}) {
        c.DPI = 160;
        SetCanvasInfo(c, odd, 0, 0);
        EXPECT_EQ(c.Width, 1247);
        EXPECT_EQ(c.Height, 1760);
    }
}

TEST(CanvasInfo, SizeTexts) {
    CanvasInfo c;
    c.DPI = 160;
    SetCanvasInfo(c, cstUserDefined, 800, 400);
    EXPECT_EQ(PaperSizeText(c, uDot, 800, 400), "800 x 400");
    // 800 / 160 = 5 inches, and 5 * 2.54 = 12.70 cm.
    EXPECT_EQ(PaperSizeText(c, uInch, 800, 400), "5.00 x 2.50");
    EXPECT_EQ(PaperSizeText(c, uCm, 800, 400), "12.70 x 6.35");
    EXPECT_EQ(PaperSizeText(c, static_cast<TUnit>(7), 800, 400), "");
    SetCanvasInfo(c, cstTabloid, 0, 0);
    // A named paper shows its name whatever the unit and numbers.
    EXPECT_EQ(PaperSizeText(c, uCm, 1, 1), "Tabloid");
    EXPECT_EQ(CanvasSizeTypeFromName("cstA0"), cstA0);
    EXPECT_EQ(CanvasSizeTypeFromName("cstUserDefined"), -1);
}

} // namespace
