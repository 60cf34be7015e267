#pragma once
// Row work shared by the page composers and the benchmark: pieces copied
// between 16-bit bitmaps by rows from the top (whatever their storage), and
// rows tiled from a repeat in runs of whole copies.
#include "MorvatBitmap.h"

#include <QRect>
#include <cstdint>

inline constexpr uint16_t kWhite555 = 0x7FFF;

inline bool Is16BitPicture(const TMorvatBitmap* b) {
    return b && b->HasPixels() && b->BitsPerPixel == 16 && b->Width > 0 && b->Height > 0;
}

// Row y from the top of a 16-bit bitmap.
inline uint16_t* PictureRow(const TMorvatBitmap& b, int32_t y) {
    return reinterpret_cast<uint16_t*>(b.ScanLine(b.BottomUp ? b.Height - 1 - y : y));
}

// Copies a width x height piece from (sx, sy) of the source to (dx, dy) of
// the target, rows from the top, cut to both bitmaps. mirror flips the
// piece left to right.
void CopyPiece(TMorvatBitmap& target, int64_t dx, int64_t dy, const TMorvatBitmap& source,
               int64_t sx, int64_t sy, int64_t width, int64_t height, bool mirror = false);

// Nearest-pixel stretch of a source rectangle onto a target rectangle, cut
// to the target.
void StretchPiece(TMorvatBitmap& target, const QRect& to, const TMorvatBitmap& source,
                  const QRect& from);

// dest[0 .. width) takes source columns (x0 + c) mod sourceWidth: one
// partial run, then whole copies of the source row.
void TileRow(uint16_t* dest, int64_t width, const uint16_t* source, int32_t sourceWidth,
             int64_t x0);
// The same row laid right to left: dest[width - 1 - c] takes the tiled
// column c.
void TileRowMirrored(uint16_t* dest, int64_t width, const uint16_t* source,
                     int32_t sourceWidth, int64_t x0);

// Fills page rows [top, top + rows) and columns [left, left + width) from a
// repeat, cut to the page: bottomAnchored takes, for the k-th row counted
// upward from the last, source row h - 1 - (k mod h); otherwise row k
// takes source row (y0 + k) mod h. Columns tile from x0.
void TileArea(TMorvatBitmap& page, int64_t left, int64_t top, int64_t width, int64_t rows,
              const TMorvatBitmap& source, int64_t x0, int64_t y0, bool bottomAnchored,
              bool mirror = false);

// The captions and frames of the front-and-back page, lengths scaled to dpi.
bool DrawFrontBackFrames(TMorvatBitmap& page, int32_t width, int32_t height, int32_t dpi);
