#include "BitmapFill.h"
#include "MorvatBitmap.h"

#include <gtest/gtest.h>

namespace {

uint16_t Word(const TMorvatBitmap& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + 2 * x;
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Bgr(const TMorvatBitmap& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

TEST(BitmapFillTest, Fills555ThroughARectangle) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(6, 4, 16, nullptr));
    FillBitmap555(bitmap, QRect(QPoint(1, 1), QPoint(3, 2)), 0xFF, 0x87, 0x0F, nullptr);
    const uint16_t word = (0xF8 << 7) | (0x80 << 2) | (0x0F >> 3);
    EXPECT_EQ(Color555Word(0xFF, 0x87, 0x0F), word);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            EXPECT_EQ(Word(bitmap, x, y), inside ? word : 0) << x << "," << y;
        }
}

TEST(BitmapFillTest, Fills24InRunsOfFourAndTheRest) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(9, 2, 24, nullptr));
    // Seven pixels: one run of four and three single ones.
    FillBitmap24(bitmap, QRect(1, 0, 7, 1), 10, 20, 30, nullptr);
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(Bgr(bitmap, x, 0), (x >= 1 && x <= 7) ? 0x0A141Eu : 0u) << x;
        EXPECT_EQ(Bgr(bitmap, x, 1), 0u);
    }
}

TEST(BitmapFillTest, MaskPaintsWhereItIsZero) {
    TMorvatBitmap bitmap, mask;
    ASSERT_TRUE(bitmap.Create(5, 5, 24, nullptr));
    ASSERT_TRUE(mask.Create(2, 2, 16, nullptr));
    mask.ScanLine(0)[0] = 1; // mask (0, 0) keeps the bitmap
    // The rectangle's size is not used with a mask.
    FillBitmap24(bitmap, QRect(2, 1, 1, 1), 1, 2, 3, &mask);
    EXPECT_EQ(Bgr(bitmap, 2, 1), 0u);
    EXPECT_EQ(Bgr(bitmap, 3, 1), 0x010203u);
    EXPECT_EQ(Bgr(bitmap, 2, 2), 0x010203u);
    EXPECT_EQ(Bgr(bitmap, 3, 2), 0x010203u);
    EXPECT_EQ(Bgr(bitmap, 4, 2), 0u);
}

// The area is clipped to the bitmap: nothing outside it is written, and a
// mask hanging over the edge paints only its part inside.
TEST(BitmapFillTest, ClipsToTheBitmap) {
    TMorvatBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 3, 16, nullptr));
    FillBitmap555(bitmap, QRect(-2, -5, 100, 7), 255, 255, 255, nullptr);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Word(bitmap, x, 0), 0x7FFF);
        EXPECT_EQ(Word(bitmap, x, 1), 0x7FFF);
        EXPECT_EQ(Word(bitmap, x, 2), 0);
    }
    TMorvatBitmap mask;
    ASSERT_TRUE(mask.Create(3, 3, 16, nullptr));
    FillBitmap555(bitmap, QRect(2, 1, 0, 0), 0, 0, 8, &mask);
    EXPECT_EQ(Word(bitmap, 1, 2), 0);
    EXPECT_EQ(Word(bitmap, 2, 2), 1);
    EXPECT_EQ(Word(bitmap, 3, 2), 1);
    FillBitmap24(bitmap, QRect(0, 0, 4, 3), 1, 1, 1, nullptr); // wrong depth: untouched
    EXPECT_EQ(Word(bitmap, 0, 2), 0);
    FillBitmap555(bitmap, QRect(50, 50, 3, 3), 1, 1, 1, nullptr); // wholly outside
}

} // namespace
