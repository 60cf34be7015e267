#include "PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {
// trunc of a double into the 32-bit range of a rectangle side.
int32_t TruncSide(double v) {
    if (!(v > 0.0)) return v < 0.0 ? static_cast<int32_t>(std::max(v, -2147483647.0)) : 0;
    return static_cast<int32_t>(std::min(std::trunc(v), 2147483647.0));
}
} // namespace

bool TPrintPageLayout::Compute(int32_t bitmapWidth, int32_t bitmapHeight, int32_t printableWidth,
                               int32_t printableHeight, int32_t xResolution, int32_t yResolution,
                               double dpi) {
    *this = TPrintPageLayout();
    if (bitmapWidth < 1 || bitmapHeight < 1 || xResolution < 1 || yResolution < 1 || !(dpi > 0.0) ||
        !std::isfinite(dpi))
        return false;
    const double w = std::trunc(double(printableWidth) * dpi / xResolution);
    const double h = std::trunc(double(printableHeight) * dpi / yResolution);
    // A page that holds no whole dot would divide the bitmap by nothing.
    if (!(w >= 1.0) || !(h >= 1.0)) return false;
    PageWidth = static_cast<int64_t>(std::min(w, 2147483647.0));
    PageHeight = static_cast<int64_t>(std::min(h, 2147483647.0));
    Columns = (int64_t(bitmapWidth) - 1) / PageWidth + 1;
    Rows = (int64_t(bitmapHeight) - 1) / PageHeight + 1;
    bitmapWidth_ = bitmapWidth;
    bitmapHeight_ = bitmapHeight;
    xResolution_ = xResolution;
    yResolution_ = yResolution;
    dpi_ = dpi;
    return true;
}

QRect TPrintPageLayout::Piece(int64_t row, int64_t column) const {
    const int64_t left = column * PageWidth;
    const int64_t top = row * PageHeight;
    const int64_t w = std::min<int64_t>(bitmapWidth_ - left, PageWidth);
    const int64_t h = std::min<int64_t>(bitmapHeight_ - top, PageHeight);
    if (w < 1 || h < 1) return QRect();
    return QRect(int(left), int(top), int(w), int(h));
}

bool TPrintPageLayout::PageCell(int64_t page, int64_t& row, int64_t& column) const {
    if (page < 1 || Columns < 1) return false;
    row = (page - 1) / Columns;
    column = (page - 1) % Columns;
    return row < Rows;
}

QPoint TPrintPageLayout::Offset(TPrintPosition position, int32_t width, int32_t height, double x,
                                double y) const {
    const int64_t restX = PageWidth - width;
    const int64_t restY = PageHeight - height;
    int64_t ox = 0;
    int64_t oy = 0;
    switch (position) {
    case ppMiddleTop:
        ox = restX / 2;
        break;
    case ppRightTop:
        ox = restX;
        break;
    case ppLeftCenter:
        oy = restY / 2;
        break;
    case ppMiddleCenter:
        ox = restX / 2;
        oy = restY / 2;
        break;
    case ppRightCenter:
        ox = restX;
        oy = restY / 2;
        break;
    case ppLeftBottom:
        oy = restY;
        break;
    case ppMiddleBottom:
        ox = restX / 2;
        oy = restY;
        break;
    case ppRightBottom:
        ox = restX;
        oy = restY;
        break;
    case ppFree:
        ox = TruncSide(double(PageWidth) * x * 0.0001);
        oy = TruncSide(double(PageHeight) * y * 0.0001);
        break;
    default:
        break;
    }
    return QPoint(int(ox), int(oy));
}

QRect TPrintPageLayout::PrinterRect(const QPoint& offset, int32_t width, int32_t height) const {
    const int32_t left = TruncSide(offset.x() * double(xResolution_) / dpi_ + 1.0);
    const int32_t top = TruncSide(offset.y() * double(yResolution_) / dpi_ + 1.0);
    return QRect(left, top, TruncSide(width * double(xResolution_) / dpi_),
                 TruncSide(height * double(yResolution_) / dpi_));
}

QRect TPrintPageLayout::StretchRect(int32_t width, int32_t height) const {
    return QRect(0, 0, TruncSide(width * double(xResolution_) / dpi_),
                 TruncSide(height * double(yResolution_) / dpi_));
}
