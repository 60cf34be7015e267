#pragma once
// The imaging kit: the program's own bitmap buffer (1, 4, 8, 16, 24 and 32
// bits per pixel, rows padded to 4 bytes, row 0 first in memory) with its
// palette, resolution and selection region, and the operations the bitmap
// class builds on: conversions, scaling, flips, blits with raster operations,
// fills and regions. The pixels are painted through QImage views of the same
// memory, never through copies (4-bit pictures excepted).
//
// Layouts of a stored row: 1 bit most significant bit first, 4 bits high
// nibble first, 8 bits one palette index, 16 bits RGB555 (red in bits 10-14,
// little-endian), 24 bits blue, green, red, 32 bits blue, green, red, x.
// Every coordinate here is a stored row and column.
#include "TPMemory.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

// A bitmap colour-table entry: blue, green, red and a reserved byte.
struct RGBQUAD {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
    bool operator==(const RGBQUAD&) const = default;
};

// Raster operations of the blits (the drawing interface's codes).
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Stretch modes: drop rows and columns, or average them.
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Combine modes of a selection region.
enum TKitRegionMode : int {
    krmAnd = 0,
    krmSet = 1, // replace
    krmOr = 2,
    krmXor = 3,
    krmAndNot = 4,
};

// Conversion flags: 2 reduces to an optimised palette (with a table: entries
// whose reserved byte is kitEntryFree take the chosen colours, the others
// stay as they are and take their own pixels); 4 converts plainly.
inline constexpr int kitConvertOptimized = 2;
inline constexpr int kitConvertPlain = 4;
inline constexpr uint8_t kitEntryFixed = 1;
inline constexpr uint8_t kitEntryFree = 2;

// A colour value with the high byte 0x01 names entry i of an 8-bit palette.
inline constexpr uint32_t kPaletteIndexColor = 0x01000000;

// One picture is at most 65535 a side and 2 GiB.
inline constexpr int32_t kKitMaxSide = 65535;
inline constexpr int64_t kKitMaxBytes = int64_t(1) << 31;
// Resolution of a bitmap that no file gave one.
inline constexpr int32_t kKitDefaultResolution = 96;

// The kit's bitmap record.
struct TKitBitmap {
    bool Allocated = false;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t BitsPerPixel = 0;
    int32_t BytesPerLine = 0;
    int32_t ColorCount = 0; // palette entries in use: 2^bits up to 8 bits, else 0
    int32_t XResolution = kKitDefaultResolution;
    int32_t YResolution = kKitDefaultResolution;
    std::array<RGBQUAD, 256> Palette{};
    std::unique_ptr<uint8_t, TPMemoryDetail::FreeBlock> Pixels;
    std::optional<QRegion> Region;

    uint8_t* Row(int32_t y) const { return Pixels.get() + int64_t(y) * BytesPerLine; }
    int64_t SizeInBytes() const { return int64_t(BytesPerLine) * Height; }
    QRect Bounds() const { return QRect(0, 0, Width, Height); }
};

// Stored row length of a width at a depth; -1 for an unknown depth or a
// width outside 1..65535.
int32_t KitBytesPerLine(int32_t width, int bits);
bool KitIsDepth(int bits);

// New zero-filled pixels (palette: grey ramp at 8 and 4 bits, black and white
// at 1 bit). False, and the record left empty, for a size outside the limits
// or without memory.
bool KitAllocate(TKitBitmap& bitmap, int32_t width, int32_t height, int bits);
void KitFree(TKitBitmap& bitmap);
// The target becomes a copy of the source's pixels, palette and region.
bool KitCopy(TKitBitmap& target, const TKitBitmap& source);

// Converts the pixels in place to a depth (see the flags above). With a
// table the result's palette is the table, which comes back holding the
// colours used; colours is the most colours chosen (0: every free entry).
bool KitConvert(TKitBitmap& bitmap, int bits, int flags, RGBQUAD* table, int colours);
// Scales the picture to a new size, each pixel taken from the nearest one.
bool KitResize(TKitBitmap& bitmap, int32_t width, int32_t height);
// Reverses the order of the rows.
void KitFlip(TKitBitmap& bitmap);

void KitGetPalette(const TKitBitmap& bitmap, int first, int count, RGBQUAD* table);
bool KitPutPalette(TKitBitmap& bitmap, int first, int count, const RGBQUAD* table);

// The colour of a pixel as a COLORREF (red in the low byte).
uint32_t KitGetPixelColor(const TKitBitmap& bitmap, int32_t x, int32_t y);
// The stored value of a pixel: palette index, RGB555 word, or the bytes of
// the pixel read little-endian.
uint32_t KitGetPixelValue(const TKitBitmap& bitmap, int32_t x, int32_t y);
// The value of a COLORREF at the bitmap's depth: the nearest palette entry
// up to 8 bits (or the entry an 0x01000000 + i colour names).
uint32_t KitColorToPixel(const TKitBitmap& bitmap, uint32_t colorref);

// Fills the selection region, or the whole bitmap without one.
bool KitFill(TKitBitmap& bitmap, uint32_t colorref);
// Copies a source rectangle into the target at (x, y), same depth, clipped.
bool KitCombine(TKitBitmap& target, int32_t x, int32_t y, int32_t width, int32_t height,
                const TKitBitmap& source, int32_t sx, int32_t sy);

// Selection region, in bitmap pixels.
bool KitHasRegion(const TKitBitmap& bitmap);
void KitFreeRegion(TKitBitmap& bitmap);
QRect KitRegionBounds(const TKitBitmap& bitmap);
QRegion KitGetRegion(const TKitBitmap& bitmap);
void KitSetRegion(TKitBitmap& bitmap, const QRegion& region, int mode);
void KitSetRectRegion(TKitBitmap& bitmap, const QRect& rect, int mode);
void KitSetEllipseRegion(TKitBitmap& bitmap, const QRect& rect, int mode);

// Blits a source rectangle to (x, y) of the target with a raster operation,
// clipped to both bitmaps; pixels of another depth are converted on the way
// (to the nearest palette entry for palette targets). Brush bits count as
// white. False for an empty bitmap.
bool KitBitBlt(TKitBitmap& target, int32_t x, int32_t y, int32_t width, int32_t height,
               const TKitBitmap& source, int32_t sx, int32_t sy, uint32_t rop);
// Stretches a source rectangle onto a target rectangle: COLORONCOLOR takes
// the nearest pixel, HALFTONE averages the pixels each target pixel covers.
bool KitStretchBlt(TKitBitmap& target, const QRect& targetRect, const TKitBitmap& source,
                   const QRect& sourceRect, int mode);

// Pixels of a row as blue, green, red bytes: n pixels from column x.
void KitRowToBgr(const TKitBitmap& bitmap, int32_t y, int32_t x, int32_t n, uint8_t* bgr);

// A view of the stored rows over the bitmap's own memory (a converted copy
// at 4 bits); a null image without pixels. Valid while the pixels live.
QImage KitImage(const TKitBitmap& bitmap);

// A drawing context on a bitmap. Pixels of 16, 24 and 32 bits are painted in
// place; a palette bitmap is painted on a colour copy whose changed pixels
// go back as the nearest palette entries when the context is deleted. The
// surface is made on first use, so a context only taken for a blit costs
// nothing.
class TKitDC {
public:
    explicit TKitDC(TKitBitmap& bitmap);
    ~TKitDC();
    TKitDC(const TKitDC&) = delete;
    TKitDC& operator=(const TKitDC&) = delete;

    TKitBitmap& Bitmap() { return bitmap_; }
    QImage& Surface();
    // A painter on the surface with a black pen of width 1 and a white brush.
    QPainter& Painter();

private:
    TKitBitmap& bitmap_;
    QImage surface_;
    QImage original_; // palette bitmaps: the colours before drawing
    std::unique_ptr<QPainter> painter_;
    bool made_ = false;
};

// Null without pixels.
std::unique_ptr<TKitDC> KitCreateDC(TKitBitmap& bitmap);
