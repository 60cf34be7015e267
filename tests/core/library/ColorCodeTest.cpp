/*
 * Checks the text that names a colour, first with the colour books of the source tree loaded and
 * then with none. The fixture loads the books before each of its tests and frees them after,
 * because the book pointers are global and are read directly here. Expected texts of book colours
 * are taken from the books themselves, so they follow the book data.
 */
#include "ColorCode.h"
#include "ColorLibrary.h"
#include "Tclrutil.h"

#include <gtest/gtest.h>

namespace {

class ColorCodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateColorBooks(QStringLiteral(QUILBA_TREE "/Color")), 0u); }
    void TearDown() override { FreeColorBooks(); }
};

TEST_F(ColorCodeTest, CodesByKind) {
    TColorData plain;
    plain.SetNormal(255, 128, 0);
    // Plain colours are named by their complements: 255 - 255 = 0, 255 - 128 = 127, 255 - 0 = 255.
    EXPECT_EQ(GetColorCode(plain), "0-127-255");

    TColorData guide;
    guide.SetPrinterColor(548, 11, 1, 2, 3);
    // Row 548 is the first row of page 38, and column 11 counts from 0, so it shows as 12.
    EXPECT_EQ(GetColorCode(guide), "38-1:12");

    const auto& entry = StandardColorBook->Pages()[3].Entries[5];
    TColorData standard;
    standard.SetQBStandardColor(StandardColorBook->Pages()[3].Number, uint8_t(entry.Number), 9, 9,
                                9);
    EXPECT_EQ(GetColorCode(standard), StandardColorBook->CodeText(entry));
    // A protected colour is named the same way.
    standard.Flags |= kColorProtected;
    EXPECT_EQ(GetColorCode(standard), StandardColorBook->CodeText(entry));

    // A name, file or user bit leads to the colour name.
    TColorData named = standard;
    named.SetColorName(QStringLiteral("Sky"));
    named.Flags |= kColorHasName;
    EXPECT_EQ(GetColorCode(named), "Sky");
    TColorData user;
    user.SetUserColor(1, 2, 3, 4, 5, std::nullopt, std::nullopt);
    EXPECT_EQ(GetColorCode(user), "");

    TColorData library;
    library.SetNormal(1, 2, 3);
    library.SetFlags(ckPantoneLibrary);
    const char code[] = "19-4052 TCX\0\0";
    // The size passed is 13: eleven characters and the two written nulls, without the literal's
    // own. The code read back ends at the first null.
    ASSERT_TRUE(library.Tags.AddTag(kTagPantoneCode, 2, sizeof code - 1, code));
    EXPECT_EQ(GetColorCode(library), "19-4052 TCX");

    TColorData given;
    given.SetPantoneColor(12, 3, 1, 1, 1);
    given.SetColorName(QStringLiteral("Given"));
    EXPECT_EQ(GetColorCode(given), given.ColorName.value_or(QString()));
}

TEST_F(ColorCodeTest, BookCodesMatchTheNearestEntry) {
    // A textile colour whose stored place is stale: the book code names the
    // entry whose colour it is.
    const uint32_t rgb = TextileColorBook->GetRGB(10, 7);
    TColorData textile;
    textile.SetQBTextileColor(TextileColorBook->Pages()[0].Number,
                              uint8_t(TextileColorBook->Pages()[0].Entries[0].Number),
                              uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    int page = -1, entry = -1;
    ASSERT_TRUE(TextileColorBook->FindByCode(GetColorBookCode(textile), page, entry));
    // Comparing colours instead of places also holds when several entries share one colour.
    EXPECT_EQ(TextileColorBook->GetRGB(page, entry), rgb);
    EXPECT_EQ(GetColorCode(textile),
              TextileColorBook->CodeText(TextileColorBook->Pages()[0].Entries[0]));
    // Other kinds are named as GetColorCode names them.
    TColorData plain;
    plain.SetNormal(0, 0, 0);
    EXPECT_EQ(GetColorBookCode(plain), "255-255-255");
}

TEST(ColorCodeWithoutBooksTest, BookColoursHaveNoCode) {
    // This test has no fixture, so the books are freed here whatever ran before.
    FreeColorBooks();
    TColorData standard;
    standard.SetQBStandardColor(20, 1, 1, 2, 3);
    EXPECT_EQ(GetColorCode(standard), "");
    EXPECT_EQ(GetColorBookCode(standard), "");
}

} // namespace
