#include "CanvasCheck.h"

#include "Formats.h"

bool IsCanvasInfoUsable(const CanvasInfo& info, int bitsPerPixel) {
    if (info.SizeType > cstTabloid || info.DPI == 0 || bitsPerPixel <= 0) return false;
    const int64_t width = PaperWidthDots(info);
    const int64_t height = PaperHeightDots(info);
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return false;
    const int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return rowBytes * height <= kMaxPictureBytes;
}

void CanvasSideRange(int unit, int dpi, QString& lowest, QString& highest) {
    if (unit != 1 && unit != 2) {
        lowest = QStringLiteral("1");
        highest = QString::number(kMaxPictureSide);
        return;
    }
    // Hundredths of the unit in one dot: 100 / dpi of an inch, 254 / dpi of
    // a centimetre; counted in whole numbers, so no limit is rounded outward.
    const int64_t d = dpi > 0 ? dpi : 160;
    const int64_t perDot = unit == 1 ? 100 : 254;
    const int64_t low = (perDot + d - 1) / d;
    const int64_t high = perDot * kMaxPictureSide / d;
    lowest = FormatFixed(double(low) / 100.0, 2);
    highest = FormatFixed(double(high) / 100.0, 2);
}
