/*
 * Cuts a measured yarn out of a scanned picture and writes it as a yarn file, with small helpers
 * for marks, units and zoom beside it. ScanStripPixels drives the cut: it clips the crop to the
 * picture, averages the crop's top row as the background and puts the empty value where a pixel is
 * close to that mean. SaveScannedYarn then takes the finished array with the same width and
 * height. The functions share no state.
 */
#include "YarnScan.h"

#include "Yarn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Repeats the top bits of a 5-bit channel at the bottom, so 31 becomes 255 rather than 248.
int Expand(int c) {
    return (c * 8) | (c / 4);
}

} // namespace

ScanRect GetCropRect(int left, int centerRow, int width, int height, int pictureWidth,
                     int pictureHeight) {
    ScanRect r;
    r.Left = left;
    r.Top = centerRow - height / 2;
    // Right and bottom come from the unclipped corner, so a crop reaching off the picture shrinks
    // instead of sliding: centre row 10 and height 40 give rows 0 to 29.
    r.Right = r.Left + width;
    r.Bottom = r.Top + height;
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, pictureWidth);
    r.Bottom = std::min(r.Bottom, pictureHeight);
    return r;
}

ScanBackground GetBackgroundColor(const ScanPicture& picture, const ScanRect& crop) {
    ScanBackground b;
    if (crop.Top < 0 || crop.Top >= picture.Height || crop.Left >= crop.Right) return b;
    double red = 0, green = 0, blue = 0;
    int n = 0;
    for (int x = std::max(crop.Left, 0); x < std::min(crop.Right, picture.Width); ++x, ++n) {
        const uint16_t v = picture.At(x, crop.Top);
        red += Expand((v >> 10) & 31);
        green += Expand((v >> 5) & 31);
        blue += Expand(v & 31);
    }
    // A crop starting right of the picture passes the first test yet adds no pixel; this avoids
    // dividing by zero.
    if (n == 0) return b;
    b.Taken = true;
    b.Red = red / n;
    b.Green = green / n;
    b.Blue = blue / n;
    return b;
}

bool IsBackgroundPixel(uint16_t v, const ScanBackground& background, int filterValue) {
    if (!background.Taken) return false;
    // A filter value of 10 gives a threshold of 30: a summed difference of 29.9 truncates to 29
    // and is background, 30 is not.
    const int t = int(std::trunc(std::clamp(filterValue, 1, 100) * 3.0));
    const int d = int(std::trunc((Expand((v >> 10) & 31) - background.Red) +
                                 (Expand((v >> 5) & 31) - background.Green) +
                                 (Expand(v & 31) - background.Blue)));
    return -t < d && d < t;
}

std::vector<uint16_t> ScanStripPixels(const ScanPicture& picture, int cropLeft, int centerRow,
                                      int width, int height, int filterValue) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<uint16_t> strip(size_t(width) * size_t(height), kEmptyDyedPixel);
    const ScanRect crop =
        GetCropRect(cropLeft, centerRow, width, height, picture.Width, picture.Height);
    const ScanBackground background = GetBackgroundColor(picture, crop);
    for (int r = 0; r < height; ++r) {
        const int y = crop.Top + r;
        if (y >= crop.Bottom) break;
        for (int c = 0; c < width; ++c) {
            const int x = crop.Left + c;
            if (x >= crop.Right) break;
            const uint16_t v = picture.At(x, y);
            // Clearing bit 15 keeps a yarn pixel from ever equalling the empty value 0x8000.
            strip[size_t(r) * size_t(width) + size_t(c)] =
                IsBackgroundPixel(v, background, filterValue) ? kEmptyDyedPixel
                                                              : uint16_t(v & 0x7FFF);
        }
    }
    return strip;
}

ErrorCode SaveScannedYarn(const std::vector<uint16_t>& strip, int width, int height,
                          int coreThickness, const QString& fileName) {
    TYarnData yarn;
    yarn.Dpi = 160;
    yarn.StripWidth = int16_t(width);
    yarn.StripHeight = int16_t(height);
    yarn.CoreThickness = int16_t(coreThickness);
    yarn.Thickness = coreThickness;
    yarn.Factor = ThicknessFactor;
    yarn.Dyed = 1;
    yarn.Infor.PlyCount = 1;
    yarn.Pixels.resize(strip.size() * 2);
    for (size_t i = 0; i < strip.size(); ++i) {
        // Low byte first, so an empty pixel 0x8000 is stored as 00 80.
        yarn.Pixels[2 * i] = uint8_t(strip[i] & 0xFF);
        yarn.Pixels[2 * i + 1] = uint8_t(strip[i] >> 8);
    }
    return yarn.SaveToFile(fileName);
}

int MarkDistance(int x1, int y1, int x2, int y2) {
    const double dx = double(x1) - x2, dy = double(y1) - y2;
    return int(std::trunc(std::sqrt(dx * dx + dy * dy)));
}

int ThickOfRow(int centerRow, int row) {
    return std::min(80, 2 * std::abs(centerRow - row));
}

QString ScanUnitText(int pixels, int unit) {
    // 0.00625 is 1/160 inch, so 160 pixels read 1.00 inch or 2.54 cm.
    if (unit == 1) return QString::number(pixels * 0.00625, 'f', 2);
    if (unit == 2) return QString::number(pixels * 2.54 * 0.00625, 'f', 2);
    return QString::number(double(pixels), 'f', 2);
}

void ScanZoomOfStep(int step, int& zoomIn, int& zoomOut) {
    step = std::clamp(step, 0, kScanZoomSteps - 1);
    // One of the pair is always 1: step 6 gives 4 and 1, step 1 gives 1 and 8.
    zoomIn = step >= 4 ? 1 << (step - 4) : 1;
    zoomOut = step <= 4 ? 1 << (4 - step) : 1;
}

QString ScanZoomText(int step) {
    int in, out;
    ScanZoomOfStep(step, in, out);
    return out > 1 ? QStringLiteral("1/%1").arg(out) : QString::number(in);
}

void RescaledTo160(int width, int height, double dpi, int& newWidth, int& newHeight) {
    // The negated test also catches a NaN resolution, which keeps the size unchanged.
    if (!(dpi > 0) || std::abs(dpi - 160.0) < 1e-9) {
        newWidth = width;
        newHeight = height;
        return;
    }
    newWidth = std::max(1, int(std::trunc(width / dpi * 160)));
    newHeight = std::max(1, int(std::trunc(height / dpi * 160)));
}
