#include "ViewRaster.h"

#include <gtest/gtest.h>

namespace {

// A 4 x 3 bitmap of a depth whose pixel (x, y) is told apart by its colour.
TKitBitmap Numbered(int bits) {
    TKitBitmap b;
    EXPECT_TRUE(KitAllocate(b, 4, 3, bits));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* row = b.Row(y);
            const int v = y * 4 + x + 1; // 1 .. 12
            switch (bits) {
            case 8:
                row[x] = uint8_t(v);
                b.Palette[size_t(v)] = {uint8_t(v), uint8_t(10 * v), 0, 0};
                break;
            case 16: {
                const uint16_t w = uint16_t((v << 10) | (v << 5));
                row[2 * x] = uint8_t(w);
                row[2 * x + 1] = uint8_t(w >> 8);
                break;
            }
            case 24:
                row[3 * x] = uint8_t(v);
                row[3 * x + 1] = uint8_t(10 * v);
                row[3 * x + 2] = 0;
                break;
            }
        }
    return b;
}

QRgb Expected(int bits, int x, int y) {
    const int v = y * 4 + x + 1;
    if (bits == 16) {
        const int c = (v << 3) | (v >> 2);
        return qRgb(c, c, 0);
    }
    return qRgb(0, 10 * v, v);
}

TEST(ViewRaster, NearestPixelsAtAZoomIn) {
    for (int bits : {8, 16, 24}) {
        const TKitBitmap b = Numbered(bits);
        QImage view(8, 6, QImage::Format_RGB32);
        view.fill(0xFF123456);
        ASSERT_TRUE(
            PaintViewNearest(view, {}, view.rect(), view.size(), {&b, false}, QRect(0, 0, 4, 3)));
        // 2/1: every pixel is a 2 x 2 block.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(view.pixel(x, y), Expected(bits, x / 2, y / 2))
                    << bits << " bits at " << x << "," << y;
    }
}

TEST(ViewRaster, BottomUpRowsAreShownFromTheBottom) {
    const TKitBitmap b = Numbered(24);
    QImage view(4, 3, QImage::Format_RGB32);
    ASSERT_TRUE(
        PaintViewNearest(view, {}, view.rect(), view.size(), {&b, true}, QRect(0, 0, 4, 3)));
    // Stored row 0 is the bottom row of the picture.
    EXPECT_EQ(view.pixel(0, 2), Expected(24, 0, 0));
    EXPECT_EQ(view.pixel(3, 0), Expected(24, 3, 2));
}

TEST(ViewRaster, OnlyTheDirtyPartIsPaintedAndZoomOutTakesTheBlockCorner) {
    const TKitBitmap b = Numbered(16);
    QImage view(2, 3, QImage::Format_RGB32);
    view.fill(0xFF000000);
    // 1/2 horizontally: view column X shows bitmap column 2X.
    ASSERT_TRUE(
        PaintViewNearest(view, {}, QRect(1, 0, 1, 3), view.size(), {&b, false}, QRect(0, 0, 4, 3)));
    EXPECT_EQ(view.pixel(0, 0), 0xFF000000u); // outside the dirty part
    EXPECT_EQ(view.pixel(1, 1), Expected(16, 2, 1));
}

TEST(ViewRaster, TargetWithAnOriginAndSourcesBeyondTheBitmap) {
    const TKitBitmap b = Numbered(24);
    // The target holds view pixels from (2, 1) on; the source begins one
    // column left of the bitmap, so view column 0 stays untouched.
    QImage part(3, 2, QImage::Format_RGB32);
    part.fill(0xFF0000FF);
    ASSERT_TRUE(PaintViewNearest(part, QPoint(2, 1), QRect(0, 0, 5, 3), QSize(5, 3), {&b, false},
                                 QRect(-1, 0, 5, 3)));
    EXPECT_EQ(part.pixel(0, 0), Expected(24, 1, 1)); // view (2, 1)
    EXPECT_EQ(part.pixel(2, 1), Expected(24, 3, 2)); // view (4, 2)
    QImage view(5, 3, QImage::Format_RGB32);
    view.fill(0xFF0000FF);
    PaintViewNearest(view, {}, view.rect(), view.size(), {&b, false}, QRect(-1, 0, 5, 3));
    EXPECT_EQ(view.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(view.pixel(1, 0), Expected(24, 0, 0));
}

TEST(ViewRaster, MaskInvertsWhereItIsWhite) {
    const TKitBitmap b = Numbered(24);
    TKitBitmap mask;
    ASSERT_TRUE(KitAllocate(mask, 4, 3, 1));
    mask.Palette[1] = {255, 255, 255, 0};
    mask.Row(1)[0] = 0x40; // column 1 of row 1 is white
    QImage view(4, 3, QImage::Format_RGB32);
    const TViewSource m{&mask, false};
    ASSERT_TRUE(
        PaintViewNearest(view, {}, view.rect(), view.size(), {&b, false}, QRect(0, 0, 4, 3), &m));
    EXPECT_EQ(view.pixel(1, 1), 0xFF000000u | (~Expected(24, 1, 1) & 0xFFFFFF));
    EXPECT_EQ(view.pixel(0, 1), Expected(24, 0, 1));
}

// At zoom 1 a 16-bit row is read as one run, many words a step, with its
// last words one by one: every word shows as it does at a zoom in, which
// reads each by itself, and the unused top bit changes nothing.
TEST(ViewRaster, SixteenBitRowsAtZoomOneShowWhatAZoomInShows) {
    TKitBitmap b;
    ASSERT_TRUE(KitAllocate(b, 37, 2, 16));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 37; ++x) {
            const uint16_t w = uint16_t((x * 1021 + y * 7919) ^ (x % 3 == 0 ? 0x8000 : 0));
            b.Row(y)[2 * x] = uint8_t(w);
            b.Row(y)[2 * x + 1] = uint8_t(w >> 8);
        }
    b.Row(0)[0] = 0xFF; // 0xFFFF: white
    b.Row(0)[1] = 0xFF;
    b.Row(0)[2] = 0x10; // 0x4210: every channel 16, widened to 132
    b.Row(0)[3] = 0x42;
    QImage one(37, 2, QImage::Format_RGB32), two(74, 4, QImage::Format_RGB32);
    one.fill(0xFF123456);
    // The dirty part starts a column in, so that the run starts mid-row.
    ASSERT_TRUE(
        PaintViewNearest(one, {}, QRect(1, 0, 36, 2), one.size(), {&b, false}, QRect(0, 0, 37, 2)));
    ASSERT_TRUE(PaintViewNearest(two, {}, two.rect(), two.size(), {&b, false}, QRect(0, 0, 37, 2)));
    EXPECT_EQ(one.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(one.pixel(1, 0), qRgb(132, 132, 132));
    EXPECT_EQ(two.pixel(0, 0), qRgb(255, 255, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x < 37; ++x)
            ASSERT_EQ(one.pixel(x, y), two.pixel(2 * x, 2 * y)) << x << "," << y;
}

TEST(ViewRaster, RefusesWhatItCannotPaint) {
    const TKitBitmap b = Numbered(24);
    TKitBitmap empty;
    QImage view(4, 3, QImage::Format_RGB32);
    QImage wrong(4, 3, QImage::Format_ARGB32);
    EXPECT_FALSE(
        PaintViewNearest(view, {}, view.rect(), view.size(), {&empty, false}, QRect(0, 0, 4, 3)));
    EXPECT_FALSE(
        PaintViewNearest(wrong, {}, view.rect(), view.size(), {&b, false}, QRect(0, 0, 4, 3)));
    EXPECT_FALSE(
        PaintViewNearest(view, {}, view.rect(), QSize(0, 3), {&b, false}, QRect(0, 0, 4, 3)));
    EXPECT_FALSE(
        PaintViewNearest(view, {}, view.rect(), view.size(), {&b, false}, QRect(0, 0, 0, 3)));
    EXPECT_EQ(ViewPixelColor(b, 2, 1), Expected(24, 2, 1));
    EXPECT_EQ(ViewPixelColor(b, 4, 1), 0u);
}

} // namespace
