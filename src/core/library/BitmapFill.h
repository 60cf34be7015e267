#pragma once
// Fills one colour into a 16-bit (RGB555) or 24-bit bitmap, either through a
// rectangle or through a mask.
#include <QRect>
#include <cstdint>

class TMorvatBitmap;

// Rectangle mode (mask null): every pixel of the rectangle's stored rows
// and columns is painted. Mask mode: a 16-bit mask is laid with its top-left
// corner at the rectangle's top-left (the rectangle's size is not used) and
// the bitmap is painted where the mask pixel is 0. Either way only pixels
// inside the bitmap are touched, and a bitmap or mask of another depth is
// left alone.
void FillBitmap555(TMorvatBitmap& bitmap, const QRect& rect, uint8_t r, uint8_t g, uint8_t b,
                   const TMorvatBitmap* mask);
void FillBitmap24(TMorvatBitmap& bitmap, const QRect& rect, uint8_t r, uint8_t g, uint8_t b,
                  const TMorvatBitmap* mask);

// The 5-5-5 word of a colour (bit 15 clear).
inline uint16_t Color555Word(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}
