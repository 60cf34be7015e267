/*
 * The kit's in-memory bitmap operations are checked on small hand-made bitmaps: allocation limits,
 * depth conversion, colour reduction, blits, regions, fills, stretching and flipping. Each test
 * allocates with KitAllocate, writes raw row bytes or palette entries, runs the operation and
 * reads the result back as bytes, indices or colours. Two byte orders meet here: 24-bit rows store
 * blue first, while colour values keep red in the lowest byte. Conversions, resizes and flips
 * change the bitmap in place, so a test that needs the original takes a copy first.
 */
#include "ImagingKit.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// For 24-bit bitmaps only; neither the depth nor the coordinates are checked.
void Set24(TKitBitmap& bitmap, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
    uint8_t* p = bitmap.Row(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

} // namespace

TEST(ImagingKitTest, HostileSizesAllocateNothing) {
    // The cases cover zero, negative and too long sides, depths that do not exist, and sides that
    // are allowed singly but too large together: 40000 x 20000 at 24 bits needs 2,400,000,000
    // bytes, more than a signed 32-bit size can hold.
    struct Case {
        int32_t w, h;
        int bits;
    } cases[] = {{0, 5, 8},     {5, 0, 8},         {-1, 5, 8},         {5, -7, 24}, {65536, 1, 8},
                 {1, 65536, 8}, {65535, 65535, 8}, {40000, 20000, 24}, {5, 5, 7},   {5, 5, 0}};
    for (const Case& c : cases) {
        // A new bitmap for each case, so that the checks for no pixels cannot be met or spoiled by
        // an earlier one.
        TKitBitmap bitmap;
        EXPECT_FALSE(KitAllocate(bitmap, c.w, c.h, c.bits))
            << c.w << " x " << c.h << " x " << c.bits;
        EXPECT_FALSE(bitmap.Allocated);
        EXPECT_EQ(bitmap.Pixels, nullptr);
    }
    TKitBitmap fine;
    // The longest side allowed. Its 65535 * 3 = 196605 bytes are rounded up to a multiple of four,
    // giving 196608.
    ASSERT_TRUE(KitAllocate(fine, 65535, 1, 24));
    EXPECT_EQ(fine.BytesPerLine, 196608);
}

TEST(ImagingKitTest, Rgb555WidensAsQtDoes) {
    // Every 15-bit value once, widened by the kit and by Qt's own conversion.
    TKitBitmap bitmap;
    // 256 * 128 = 32768 pixels, one for each value; v sits at column v % 256 of row v / 256, so
    // 300 is at (44, 1).
    ASSERT_TRUE(KitAllocate(bitmap, 256, 128, 16));
    for (int v = 0; v < 32768; ++v) {
        uint8_t* p = bitmap.Row(v / 256) + 2 * (v % 256);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    }
    // Must be taken before KitConvert replaces the 16-bit pixels; the conversion gives Qt's result
    // its own storage.
    const QImage qt = KitImage(bitmap).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(KitConvert(bitmap, 24, kitConvertPlain, nullptr, 0));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb q = qt.pixel(x, y);
            const uint8_t* p = bitmap.Row(y) + 3 * x;
            ASSERT_EQ(p[0], qBlue(q)) << x << "," << y;
            ASSERT_EQ(p[1], qGreen(q));
            ASSERT_EQ(p[2], qRed(q));
        }
    // And back: the top five bits of each byte.
    ASSERT_TRUE(KitConvert(bitmap, 16, kitConvertPlain, nullptr, 0));
    for (int v = 0; v < 32768; ++v) {
        const uint8_t* p = bitmap.Row(v / 256) + 2 * (v % 256);
        // Widening must lose nothing: a five-bit 16 becomes 132, whose top five bits are 16 again.
        // Comparing the whole word also proves that the unused top bit stays clear.
        ASSERT_EQ(p[0] | (p[1] << 8), v);
    }
}

TEST(ImagingKitTest, ReductionKeepsFewColoursExactlyAndCutsMany) {
    TKitBitmap few;
    ASSERT_TRUE(KitAllocate(few, 30, 1, 24));
    // The first byte differs in every pixel, so there are 30 colours, few enough for an 8-bit
    // palette to hold each one exactly.
    for (int x = 0; x < 30; ++x)
        Set24(few, x, 0, uint8_t(x * 8), uint8_t(x % 3), 200);
    TKitBitmap copy;
    ASSERT_TRUE(KitCopy(copy, few));
    ASSERT_TRUE(KitConvert(copy, 8, kitConvertOptimized, nullptr, 0));
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(KitGetPixelColor(copy, x, 0), KitGetPixelColor(few, x, 0));

    // A smooth picture of 4096 colours reduced to 64: close, never far.
    TKitBitmap many;
    ASSERT_TRUE(KitAllocate(many, 64, 64, 24));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Set24(many, x, y, uint8_t(x * 4), uint8_t(y * 4), 128);
    // Copies over the bitmap that the first half left at 8 bits, so the copy must take on the new
    // size and depth.
    ASSERT_TRUE(KitCopy(copy, many));
    RGBQUAD table[256];
    // Free entries are the ones the reduction may fill; the fixed entry must keep its colour and
    // its place.
    for (RGBQUAD& e : table)
        e = {0, 0, 0, kitEntryFree};
    table[0] = {0, 0, 255, kitEntryFixed}; // a kept red entry
    ASSERT_TRUE(KitConvert(copy, 8, kitConvertOptimized, table, 64));
    // The colour is kept, but the marker in the last field is cleared, leaving a plain palette
    // entry.
    EXPECT_EQ(table[0], (RGBQUAD{0, 0, 255, 0}));
    int used = 0;
    // Entry 0 is skipped as the fixed one. The picture's red is 128 throughout, so no chosen
    // colour should be black and an all-zero entry means unused.
    for (int i = 1; i < 256; ++i)
        used += !(table[i] == RGBQUAD{0, 0, 0, 0});
    EXPECT_LE(used, 64);
    // The lower bound catches a reduction that wastes its allowance and settles for far fewer
    // colours.
    EXPECT_GE(used, 60);
    double worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t a = KitGetPixelColor(copy, x, y), b = KitGetPixelColor(many, x, y);
            // The bytes are made int before subtracting, since an unsigned difference below zero
            // would wrap to a huge distance.
            const double d = std::hypot(int(a & 0xFF) - int(b & 0xFF),
                                        int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF),
                                        int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF));
            worst = std::max(worst, d);
        }
    // An even 8 by 8 split of the blue and green ramps would miss by up to 14 each way, a distance
    // of about 20, so 40 leaves room for a less even palette.
    EXPECT_LT(worst, 40.0);
}

TEST(ImagingKitTest, BlitsConvertBetweenDepths) {
    TKitBitmap indexed, colour, mono;
    ASSERT_TRUE(KitAllocate(indexed, 4, 1, 8));
    // Palette fields run blue, green, red: entry 1 is red and entry 2 green.
    indexed.Palette[1] = {0, 0, 255, 0};
    indexed.Palette[2] = {0, 255, 0, 0};
    indexed.Row(0)[0] = 1;
    indexed.Row(0)[1] = 2;
    ASSERT_TRUE(KitAllocate(colour, 4, 1, 24));
    ASSERT_TRUE(KitBitBlt(colour, 0, 0, 4, 1, indexed, 0, 0, SRCCOPY));
    EXPECT_EQ(KitGetPixelColor(colour, 0, 0), 0x000000FFu);
    EXPECT_EQ(KitGetPixelColor(colour, 1, 0), 0x0000FF00u);

    Set24(colour, 2, 0, 0, 240, 10); // nearly green
    // Going down to 8 bits keeps the target's palette and picks the nearest entry, so the almost
    // green pixel becomes index 2.
    ASSERT_TRUE(KitBitBlt(indexed, 0, 0, 4, 1, colour, 0, 0, SRCCOPY));
    EXPECT_EQ(indexed.Row(0)[2], 2);

    ASSERT_TRUE(KitAllocate(mono, 8, 1, 1));
    // 0x40 is 01000000, so only the second pixel from the left is set.
    mono.Row(0)[0] = 0x40;
    ASSERT_TRUE(KitBitBlt(colour, 0, 0, 4, 1, mono, 0, 0, SRCCOPY));
    EXPECT_EQ(KitGetPixelColor(colour, 0, 0), 0u);
    EXPECT_EQ(KitGetPixelColor(colour, 1, 0), 0x00FFFFFFu);
    // SRCINVERT combines by exclusive or, so white over white at pixel 1 gives black.
    ASSERT_TRUE(KitBitBlt(colour, 0, 0, 4, 1, mono, 0, 0, SRCINVERT));
    EXPECT_EQ(KitGetPixelColor(colour, 1, 0), 0u);
    // WHITENESS ignores the source, which is why the bitmap can stand in for its own source here.
    ASSERT_TRUE(KitBitBlt(colour, 0, 0, 4, 1, colour, 0, 0, WHITENESS));
    EXPECT_EQ(KitGetPixelColor(colour, 3, 0), 0x00FFFFFFu);

    // Onto itself, overlapping downwards.
    TKitBitmap tall;
    ASSERT_TRUE(KitAllocate(tall, 1, 4, 8));
    for (int y = 0; y < 4; ++y)
        tall.Row(y)[0] = uint8_t(y + 1);
    // Rows 0 to 2 move down by one, turning 1, 2, 3, 4 into 1, 1, 2, 3. Copying from the top would
    // overwrite each row before it was read and leave 1 everywhere.
    ASSERT_TRUE(KitBitBlt(tall, 0, 1, 1, 3, tall, 0, 0, SRCCOPY));
    EXPECT_EQ(tall.Row(1)[0], 1);
    EXPECT_EQ(tall.Row(2)[0], 2);
    EXPECT_EQ(tall.Row(3)[0], 3);
}

TEST(ImagingKitTest, RegionsCombineAndLimitFills) {
    TKitBitmap bitmap;
    ASSERT_TRUE(KitAllocate(bitmap, 10, 10, 8));
    EXPECT_FALSE(KitHasRegion(bitmap));
    KitSetRectRegion(bitmap, QRect(0, 0, 6, 6), krmSet);
    KitSetRectRegion(bitmap, QRect(4, 4, 6, 6), krmOr);
    // Cuts out the 2 x 2 square where the two rectangles overlap, leaving a region with a hole at
    // (4, 4) to (5, 5).
    KitSetRectRegion(bitmap, QRect(4, 4, 2, 2), krmAndNot);
    EXPECT_EQ(KitRegionBounds(bitmap), QRect(0, 0, 10, 10));
    // Adding to kPaletteIndexColor names a palette index directly, so no colour matching is
    // involved.
    ASSERT_TRUE(KitFill(bitmap, kPaletteIndexColor + 5));
    EXPECT_EQ(bitmap.Row(0)[0], 5);
    EXPECT_EQ(bitmap.Row(4)[4], 0);
    EXPECT_EQ(bitmap.Row(9)[9], 5);
    // Inside the region's bounds but in neither rectangle, so a fill that used only the bounds
    // would fail here.
    EXPECT_EQ(bitmap.Row(0)[9], 0);
    // A region outside the bitmap selects nothing rather than everything.
    KitSetRectRegion(bitmap, QRect(20, 20, 5, 5), krmSet);
    EXPECT_TRUE(KitHasRegion(bitmap));
    ASSERT_TRUE(KitFill(bitmap, kPaletteIndexColor + 7));
    // Still 5 from the first fill: the fill reports success although it changed nothing.
    EXPECT_EQ(bitmap.Row(9)[9], 5);
    KitSetEllipseRegion(bitmap, QRect(0, 0, 10, 10), krmSet);
    KitFill(bitmap, kPaletteIndexColor + 9);
    EXPECT_EQ(bitmap.Row(5)[5], 9);
    // The corner lies outside the ellipse and keeps its old value.
    EXPECT_EQ(bitmap.Row(0)[0], 5);
    KitFreeRegion(bitmap);
    EXPECT_FALSE(KitHasRegion(bitmap));
}

// Wide pixels are filled by copying the span's first pixel along it: every
// pixel of a span of any length and start takes the colour, and the pixels
// just beside it keep theirs.
TEST(ImagingKitTest, FillsOfWidePixelsStopAtTheSpanEdges) {
    struct Case {
        int bits;
        uint32_t colorref;
        // For 16 bits, 0x00FF8000 has blue 255, green 128 and red 0. Cut to five bits these are
        // 31, 16 and 0, and 16 * 32 + 31 = 0x021F.
        uint32_t pixel; // the pixel's bytes, lowest first
    } cases[] = {{16, 0x00FF8000, 0x021F}, {24, 0x00123456, 0x563412}, {32, 0x00ABCDEF, 0xEFCDAB}};
    for (const Case& c : cases)
        for (const QRect span : {QRect(3, 1, 1, 1), QRect(1, 2, 2, 1), QRect(2, 0, 5, 1),
                                 QRect(1, 3, 15, 1), QRect(0, 4, 37, 1)}) {
            TKitBitmap bitmap;
            ASSERT_TRUE(KitAllocate(bitmap, 38, 5, c.bits));
            for (int y = 0; y < 5; ++y)
                std::memset(bitmap.Row(y), 0x11, size_t(bitmap.BytesPerLine));
            KitSetRectRegion(bitmap, span, krmSet);
            ASSERT_TRUE(KitFill(bitmap, c.colorref));
            const int bytes = c.bits / 8;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 38; ++x) {
                    // Starts at zero because fewer than four bytes may be copied in; the bytes
                    // land lowest first on a little-endian machine.
                    uint32_t value = 0;
                    std::memcpy(&value, bitmap.Row(y) + x * bytes, size_t(bytes));
                    // Trims the background to the pixel's size: for 24 bits the shift is 8,
                    // leaving 0x111111.
                    const uint32_t untouched = 0x11111111u >> (32 - 8 * bytes);
                    EXPECT_EQ(value, span.contains(x, y) ? c.pixel : untouched)
                        << c.bits << " bits, span " << span.x() << "+" << span.width() << ", pixel "
                        << x << "," << y;
                }
        }
}

TEST(ImagingKitTest, StretchNearestOrAveraged) {
    TKitBitmap source, target;
    ASSERT_TRUE(KitAllocate(source, 4, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Set24(source, x, y, 0, 0, (x + y) % 2 ? 255 : 0);
    ASSERT_TRUE(KitAllocate(target, 2, 2, 24));
    ASSERT_TRUE(KitStretchBlt(target, QRect(0, 0, 2, 2), source, QRect(0, 0, 4, 4), HALFTONE));
    // Each 2 x 2 block has two pixels of 255 and two of 0; their mean of 127.5 is rounded up to
    // 128.
    EXPECT_EQ(KitGetPixelColor(target, 0, 0), 0x00000080u); // half red
    ASSERT_TRUE(KitStretchBlt(target, QRect(0, 0, 2, 2), source, QRect(0, 0, 4, 4), COLORONCOLOR));
    EXPECT_EQ(KitGetPixelColor(target, 1, 1), 0u); // (2, 2): even
    // Allocating again replaces the 2 x 2 bitmap.
    ASSERT_TRUE(KitAllocate(target, 8, 8, 24));
    ASSERT_TRUE(KitStretchBlt(target, QRect(0, 0, 8, 8), source, QRect(0, 0, 4, 4), COLORONCOLOR));
    // Each source pixel now covers a 2 x 2 block, so both this pixel and (3, 1) come from source
    // (1, 0), which is red.
    EXPECT_EQ(KitGetPixelColor(target, 2, 0), 0x000000FFu);
    EXPECT_EQ(KitGetPixelColor(target, 3, 1), 0x000000FFu);
}

TEST(ImagingKitTest, ResizeAndFlipKeepPalettePixels) {
    TKitBitmap bitmap;
    ASSERT_TRUE(KitAllocate(bitmap, 3, 2, 4));
    // At 4 bits the left pixel is in the high half of the byte.
    bitmap.Row(0)[0] = 0x12; // pixels 1, 2
    bitmap.Row(1)[1] = 0xF0; // pixel 2 of row 1: 15
    ASSERT_TRUE(KitResize(bitmap, 6, 2));
    EXPECT_EQ(KitGetPixelValue(bitmap, 0, 0), 1u);
    EXPECT_EQ(KitGetPixelValue(bitmap, 1, 0), 1u);
    // Doubling the width maps column x to x / 2, so 3 reads old pixel 1 and 5 reads old pixel 2.
    // The indices must come through unmixed, as an average of two would name an unrelated colour.
    EXPECT_EQ(KitGetPixelValue(bitmap, 3, 0), 2u);
    EXPECT_EQ(KitGetPixelValue(bitmap, 5, 1), 15u);
    // Swaps the rows top to bottom and leaves the columns alone: the 15 moves from row 1 to row 0.
    KitFlip(bitmap);
    EXPECT_EQ(KitGetPixelValue(bitmap, 5, 0), 15u);
    EXPECT_EQ(KitGetPixelValue(bitmap, 0, 1), 1u);
}
