#pragma once
// The canvas of a design: a paper size at a resolution, with its size in dots.
#include "Tputils.h"

#include <QString>
#include <cstdint>

enum TCanvasSizeType : uint8_t {
    cstA4 = 0,
    cstA3 = 1,
    cstA2 = 2,
    cstA1 = 3,
    cstA0 = 4,
    cstUserDefined = 5,
    cstLetter = 6,
    cstLegal = 7,
    cstTabloid = 8,
};

// Stored as 12 bytes: type, landscape, DPI (u16), width (i32), height (i32).
struct CanvasInfo {
    uint8_t SizeType = cstA4;
    uint8_t Landscape = 0;
    uint16_t DPI = 160;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const CanvasInfo&) const = default;
};

// The program's resolution across and down: the resolution of the canvas
// set up last.
extern int GlobalDpiX;
extern int GlobalDpiY;
void SetGlobalDPI(const CanvasInfo& info);

void SetCanvasInfo(CanvasInfo& info, uint8_t sizeType, int32_t width, int32_t height);
int32_t PaperWidthDots(const CanvasInfo& info);
int32_t PaperHeightDots(const CanvasInfo& info);
QString PaperSizeText(const CanvasInfo& info, TUnit unit, int32_t width, int32_t height);

// The paper names of the settings ("cstA4" ... "cstTabloid"); -1 for others.
int CanvasSizeTypeFromName(const QString& name);
QString CanvasSizeTypeName(uint8_t sizeType);

// The dots of a side of inches at a resolution: the integer part of the
// exact product of the resolution and the side's double value.
int32_t SideDots(uint16_t dpi, double inches);
