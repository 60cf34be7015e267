/*
 * Paints one colour into a 16-bit or 24-bit bitmap. The two public functions pack the colour into
 * the bytes of one stored pixel, and Fill then clips the area, opens access to the bitmap and
 * writes row by row, in whole runs without a mask and pixel by pixel with one.
 */
#include "BitmapFill.h"

#include "MorvatBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes one pixel of `bytes` bytes at each painted column of a row.
struct PixelWriter {
    int bytes = 0;
    uint8_t pixel[3] = {0, 0, 0};

    void Run(uint8_t* row, int32_t from, int32_t to) const {
        uint8_t* p = row + int64_t(from) * bytes;
        int32_t n = to - from;
        if (bytes == 3) {
            // Four pixels (twelve bytes) a step, then the remainder.
            uint8_t four[12];
            // For 3-byte pixels a run of 7 becomes one 12-byte copy and three single ones; 2-byte
            // pixels go straight to the single copies.
            for (int i = 0; i < 4; ++i)
                std::memcpy(four + 3 * i, pixel, 3);
            for (; n >= 4; n -= 4, p += 12)
                std::memcpy(p, four, 12);
        }
        for (; n > 0; --n, p += bytes)
            std::memcpy(p, pixel, size_t(bytes));
    }
    void One(uint8_t* row, int32_t x) const {
        std::memcpy(row + int64_t(x) * bytes, pixel, size_t(bytes));
    }
};

void Fill(TMorvatBitmap& bitmap, uint16_t depth, const QRect& rect, const PixelWriter& writer,
          const TMorvatBitmap* mask) {
    if (!bitmap.HasPixels() || bitmap.BitsPerPixel != depth) return;
    if (mask && (!mask->HasPixels() || mask->BitsPerPixel != 16)) return;
    // The area keeps its unclipped corner, because mask positions are counted from it: with its
    // top at -3, bitmap row 0 reads mask row 3.
    const QRect area = mask ? QRect(rect.left(), rect.top(), mask->Width, mask->Height) : rect;
    // Only the part over the bitmap is painted.
    const QRect clipped = area.intersected(QRect(0, 0, bitmap.Width, bitmap.Height));
    if (clipped.isEmpty()) return;
    if (!bitmap.BeginAccess()) return;
    for (int32_t y = clipped.top(); y <= clipped.bottom(); ++y) {
        uint8_t* row = bitmap.GetRow(y);
        if (!mask) {
            // QRect's right edge is inclusive while Run stops before its end column, hence the 1.
            writer.Run(row, clipped.left(), clipped.right() + 1);
        } else {
            const uint8_t* maskRow = mask->ScanLine(y - area.top());
            for (int32_t x = clipped.left(); x <= clipped.right(); ++x) {
                const uint8_t* m = maskRow + int64_t(x - area.left()) * 2;
                if (m[0] == 0 && m[1] == 0) writer.One(row, x);
            }
        }
        bitmap.PutRow(y);
    }
    bitmap.EndAccess();
}

} // namespace

void FillBitmap555(TMorvatBitmap& bitmap, const QRect& rect, uint8_t r, uint8_t g, uint8_t b,
                   const TMorvatBitmap* mask) {
    PixelWriter writer;
    writer.bytes = 2;
    // The word is stored low byte first: 255, 128, 0 gives 0x7E00, so the bytes are 0x00, 0x7E.
    const uint16_t word = Color555Word(r, g, b);
    writer.pixel[0] = uint8_t(word & 0xFF);
    writer.pixel[1] = uint8_t(word >> 8);
    Fill(bitmap, 16, rect, writer, mask);
}

void FillBitmap24(TMorvatBitmap& bitmap, const QRect& rect, uint8_t r, uint8_t g, uint8_t b,
                  const TMorvatBitmap* mask) {
    PixelWriter writer;
    writer.bytes = 3;
    // A 24-bit pixel is stored as blue, green, red.
    writer.pixel[0] = b;
    writer.pixel[1] = g;
    writer.pixel[2] = r;
    Fill(bitmap, 24, rect, writer, mask);
}
