#pragma once
// What the colour library window's palette table shows of a palette
// colour: its kind, its code, and the share of a canvas's pixels that hold
// each palette index.
#include "ErrorCode.h"

#include <QString>
#include <array>

class TColorData;
class TMorvatBitmap;

// "Normal Color", "Printer Color", the book's name, ...; "User (...)" for a
// user colour.
QString ColorKindText(const TColorData& color);
// The code in the colour's guide or book; for a user colour its file name,
// colour name and that code as "file - name:(code)".
QString ColorTableCode(const TColorData& color);

// The colour chart's status line for palette entry `index`:
// " number : (kind) : code", number = index - 1.
QString ChartStatusText(const TColorData& color, int index);

// The percentage of the pixels holding each index of an 8-bit picture; all
// 0 for any other depth. 0x40000010 when the rows cannot be read (shares 0).
ErrorCode CountPixelShares(TMorvatBitmap& bitmap, std::array<double, 256>& shares);
