#pragma once
// The yarn scanner's measuring, cropping and background filter over a
// 16-bit RGB555 picture (bits 10-14 red, 5-9 green, 0-4 blue) that counts
// as 160 dots per inch.
#include "ErrorCode.h"

#include <QString>
#include <cstdint>
#include <vector>

class TYarnData;

struct ScanRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom exclusive
};

struct ScanPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint16_t> Pixels; // rows from the top
    uint16_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// The strip cut out round the centre row from the crop left, width x height,
// held to the picture.
ScanRect GetCropRect(int left, int centerRow, int width, int height, int pictureWidth,
                     int pictureHeight);

struct ScanBackground {
    bool Taken = false; // false: the crop's top row holds no picture pixel
    double Red = 0, Green = 0, Blue = 0;
};

// The mean colour of the crop's top row, channels on 0 ... 255.
ScanBackground GetBackgroundColor(const ScanPicture& picture, const ScanRect& crop);
// Whether a pixel is background for a filter value (1 ... 100): the signed
// sum of its channel differences lies strictly within the threshold.
bool IsBackgroundPixel(uint16_t v, const ScanBackground& background, int filterValue);

// The strip of a measured yarn: width x height RGB555 values, 0x8000 for
// background and for every place outside the picture.
std::vector<uint16_t> ScanStripPixels(const ScanPicture& picture, int cropLeft, int centerRow,
                                      int width, int height, int filterValue);

// Writes the strip as a dyed yarn file: 160 dpi, one ply, the program's
// thickness factor. 0, or the status of the write.
ErrorCode SaveScannedYarn(const std::vector<uint16_t>& strip, int width, int height,
                          int coreThickness, const QString& fileName);

// The straight distance of a length mark, truncated.
int MarkDistance(int x1, int y1, int x2, int y2);
// The thickness of a Thick mark at a row: twice its distance from the
// centre row, at most 80.
int ThickOfRow(int centerRow, int row);
// A length in pixels in a display unit (0 Dot, 1 Inch, 2 Cm) with two decimals.
QString ScanUnitText(int pixels, int unit);

// The zoom ladder 1/16 ... 16 as (in, out) pairs: index 4 is 1 : 1.
inline constexpr int kScanZoomSteps = 9;
void ScanZoomOfStep(int step, int& zoomIn, int& zoomOut);
QString ScanZoomText(int step);

// The size a picture of a resolution takes at 160 dots per inch.
void RescaledTo160(int width, int height, double dpi, int& newWidth, int& newHeight);
