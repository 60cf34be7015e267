#include "CanvasCheck.h"

bool IsCanvasInfoUsable(const CanvasInfo& info, int bitsPerPixel) {
    if (info.SizeType > cstTabloid || info.DPI == 0 || bitsPerPixel <= 0) return false;
    const int64_t width = PaperWidthDots(info);
    const int64_t height = PaperHeightDots(info);
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        return false;
    const int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return rowBytes * height <= kMaxPictureBytes;
}
