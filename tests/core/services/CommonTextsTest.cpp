/*
 * Checks the text helpers for grid gaps, file names and list order. A grid gap is written as unit
 * and two numbers and read back from such text, and the reader must also give usable values for
 * damaged input. File names lose their folder and gain an extension when it is absent, and the
 * comparison orders items without regard to the case of A to Z.
 */
#include "CommonTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonTextsTest, GridGapTexts) {
    EXPECT_EQ(FormatGridGap(0, 4, 4), "Dot) 4.00 x 4.00");
    EXPECT_EQ(FormatGridGap(1, 0.126, 10), "Inch) 0.13 x 10.00");
    EXPECT_EQ(FormatGridGap(2, 0.5, 0.25), "Cm) 0.50 x 0.25");
    EXPECT_EQ(FormatGridGap(3, 1, 1), "");

    struct Case {
        const char* text;
        uint8_t unit;
        double x, y;
    };
    // An unknown or lower-case unit becomes 0, but the numbers after it still count. Extra blanks,
    // a doubled bracket and letters behind a number are skipped, and a missing or unreadable
    // number becomes 0.
    const Case cases[] = {{"Cm) 0.50 x 0.25", 2, 0.5, 0.25},
                          {"Inch) 1.00 x 2.50", 1, 1.0, 2.5},
                          {"Dot) 4.00 x 8.00", 0, 4.0, 8.0},
                          {"Mile) 3 x 4", 0, 3.0, 4.0},
                          {"  Cm)) 7.5abc   x  ", 2, 7.5, 0.0},
                          {"Cm) x x", 2, 0.0, 0.0},
                          {"", 0, 0.0, 0.0},
                          {"cm) 1 x 2", 0, 1.0, 2.0}};
    for (const Case& c : cases) {
        // Start values that no case expects, so an output the parser leaves unwritten is caught.
        uint8_t unit = 99;
        double x = -1, y = -1;
        ParseGridGap(QString::fromLatin1(c.text), unit, x, y);
        EXPECT_EQ(unit, c.unit) << c.text;
        EXPECT_DOUBLE_EQ(x, c.x) << c.text;
        EXPECT_DOUBLE_EQ(y, c.y) << c.text;
    }
}

TEST(CommonTextsTest, AppendExtension) {
    // The ending is matched without regard to case and kept as typed. Both kinds of slash end the
    // folder part.
    EXPECT_EQ(AppendExtension("C:\\A\\name.BMP", ".bmp"), "name.BMP");
    EXPECT_EQ(AppendExtension("C:\\A\\abc", ".bmp"), "abc.bmp");
    EXPECT_EQ(AppendExtension("/home/u/designs/cloth.trl", ".trl"), "cloth.trl");
    EXPECT_EQ(AppendExtension("/x/.bmp", ".bmp"), ".bmp.bmp"); // four characters or fewer
    // A five-character extension is added even though the name already ends in it.
    EXPECT_EQ(AppendExtension("photo.jpeg", ".jpeg"), "photo.jpeg.jpeg");
}

TEST(CommonTextsTest, CompareTextItemsFoldsOnlyLatinLetters) {
    EXPECT_EQ(CompareTextItems("abc", "ABC"), 0);
    EXPECT_LT(CompareTextItems("abc", "abd"), 0);
    EXPECT_GT(CompareTextItems("b", "A"), 0);
    EXPECT_LT(CompareTextItems("ab", "abc"), 0);
    // '_' (0x5F) sorts after the folded letters' upper case forms.
    EXPECT_GT(CompareTextItems("_", "a"), 0);
    EXPECT_NE(CompareTextItems(QString::fromUtf8("é"), QString::fromUtf8("É")), 0);
}

} // namespace
