/*
 * Divides a bitmap into pages and maps pieces of it to printer pixels. Compute comes first: it
 * turns the printable area into bitmap dots, counts the pages on each axis and keeps a scale for
 * each; the other public functions only read these results. After a failed Compute the counts are
 * 0, so PageCell finds no page and Piece gives an empty rectangle.
 */
#include "PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {
// trunc of a double into the 32-bit range of a rectangle side.
int32_t TruncSide(double v) {
    // The negated test also catches a NaN, which then gives 0.
    if (!(v > 0.0)) return v < 0.0 ? static_cast<int32_t>(std::max(v, -2147483647.0)) : 0;
    return static_cast<int32_t>(std::min(std::trunc(v), 2147483647.0));
}
} // namespace

bool TPrintPageLayout::Compute(int32_t bitmapWidth, int32_t bitmapHeight, int32_t printableWidth,
                               int32_t printableHeight, int32_t xResolution, int32_t yResolution,
                               double dpi, bool foldSlivers) {
    *this = TPrintPageLayout();
    if (bitmapWidth < 1 || bitmapHeight < 1 || xResolution < 1 || yResolution < 1 || !(dpi > 0.0) ||
        !std::isfinite(dpi))
        return false;
    // 4800 printer pixels at 600 per inch hold 800 dots of a bitmap printed at 100 per inch.
    const double w = std::trunc(double(printableWidth) * dpi / xResolution);
    const double h = std::trunc(double(printableHeight) * dpi / yResolution);
    // A page that holds no whole dot would divide the bitmap by nothing.
    if (!(w >= 1.0) || !(h >= 1.0)) return false;
    PageWidth = static_cast<int64_t>(std::min(w, 2147483647.0));
    PageHeight = static_cast<int64_t>(std::min(h, 2147483647.0));
    // Set before CountPages, which may enlarge PageWidth: the scale has to keep the number of dots
    // that fits the printer unshrunk.
    x_ = {double(xResolution), dpi, PageWidth};
    y_ = {double(yResolution), dpi, PageHeight};
    CountPages(bitmapWidth, PageWidth, Columns, x_, foldSlivers);
    CountPages(bitmapHeight, PageHeight, Rows, y_, foldSlivers);
    bitmapWidth_ = bitmapWidth;
    bitmapHeight_ = bitmapHeight;
    return true;
}

void TPrintPageLayout::CountPages(int64_t side, int64_t& page, int64_t& count, Scale& scale,
                                  bool fold) {
    count = (side - 1) / page + 1;
    const int64_t rest = side - (count - 1) * page;
    if (!fold || count < 2 || rest * 100 > page) return;
    // The pages before hold the rest too, each printed as large as a page.
    --count;
    // Rounded up so that the remaining pages cover the side. A side of 1601 on pages of 800 needs
    // 3 with a rest of 1; folded, 2 pages hold 801 and 800 dots, and 801 dots print in the room of
    // 800.
    page = (side + count - 1) / count;
    scale.dots = page;
}

double TPrintPageLayout::Scale::Pixels(double v) const {
    // Whole numbers throughout, so that a whole page gives the whole area.
    if (dots == page) return v * resolution / dpi;
    return v * resolution * double(page) / (dpi * double(dots));
}

QRect TPrintPageLayout::Piece(int64_t row, int64_t column) const {
    const int64_t left = column * PageWidth;
    const int64_t top = row * PageHeight;
    const int64_t w = std::min<int64_t>(bitmapWidth_ - left, PageWidth);
    const int64_t h = std::min<int64_t>(bitmapHeight_ - top, PageHeight);
    // The last column and row hold only what is left, and a cell beyond the bitmap comes out below
    // 1.
    if (w < 1 || h < 1) return QRect();
    return QRect(int(left), int(top), int(w), int(h));
}

bool TPrintPageLayout::PageCell(int64_t page, int64_t& row, int64_t& column) const {
    if (page < 1 || Columns < 1) return false;
    row = (page - 1) / Columns;
    column = (page - 1) % Columns;
    // For a page past the last row, row and column are already written; only the result tells.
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
        // A fraction of the whole page, not of the room left beside the piece: x = 5000 on 800
        // dots gives 400.
        ox = TruncSide(double(PageWidth) * x * 0.0001);
        oy = TruncSide(double(PageHeight) * y * 0.0001);
        break;
    default:
        break;
    }
    return QPoint(int(ox), int(oy));
}

QRect TPrintPageLayout::PrinterRect(const QPoint& offset, int32_t width, int32_t height) const {
    const int32_t left = TruncSide(x_.Pixels(offset.x()) + 1.0);
    const int32_t top = TruncSide(y_.Pixels(offset.y()) + 1.0);
    return QRect(left, top, TruncSide(x_.Pixels(width)), TruncSide(y_.Pixels(height)));
}

QRect TPrintPageLayout::StretchRect(int32_t width, int32_t height) const {
    return QRect(0, 0, TruncSide(x_.Pixels(width)), TruncSide(y_.Pixels(height)));
}
