// The product data pages: A and B run over several printer pages of one
// tall bitmap, broken by the painters at multiples of the page height; C
// stacks the seven pieces of the product data sheet.
#include "PageComposer.h"

#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "Plan.h"

#include <QPainter>
#include <algorithm>
#include <array>

bool TPageComposer::ComposeProductDataAPage(TMorvatBitmap&, const TProductDataAValues&) {
    return false;
}

bool TPageComposer::ComposeProductDataBPage(TMorvatBitmap&) {
    return false;
}

bool TPageComposer::ComposeProductDataCPage(TMorvatBitmap& page, const TSheetDrawer& drawer) {
    if (!drawer) return false;
    std::array<TMorvatBitmap, kSheetPieces> pieces;
    std::array<int32_t, kSheetPieces> widths{}, heights{};
    int64_t total = 0;
    for (int i = 0; i < kSheetPieces; ++i) {
        if (!drawer(pieces[size_t(i)], i, widths[size_t(i)], heights[size_t(i)])) {
            widths[size_t(i)] = heights[size_t(i)] = 0;
        }
        total += std::max(heights[size_t(i)], 0) + 2;
    }
    const int32_t w0 = widths[0];
    if (w0 <= 0 || total <= 0) return false;
    // The sheet page is 24 bits: the pieces keep their own colours.
    const int64_t stride = (int64_t(w0) * 3 + 3) & ~int64_t(3);
    if (w0 > kMaxPageSide || total > kMaxPageSide || stride * total > kMaxPageBytes) return false;
    page.FreeBitmap();
    page.SetBottomUp(false);
    if (!page.Create(w0, int32_t(total), 24, nullptr)) return false;
    page.FillRect(0xFFFFFF, QRect(0, 0, w0, int(total)));
    int64_t y = 0;
    for (int i = 0; i < kSheetPieces; ++i) {
        TMorvatBitmap& piece = pieces[size_t(i)];
        if (piece.HasPixels() && heights[size_t(i)] > 0) {
            QImage image = piece.Image();
            if (piece.BottomUp) image = image.mirrored(false, true);
            QPainter* canvas = page.GetCanvas();
            if (!canvas) return false;
            canvas->drawImage(QPoint(0, int(y)), image, QRect(0, 0, std::min(w0, piece.Width), heights[size_t(i)]));
            page.ReleaseCanvas(canvas);
        }
        y += std::max(heights[size_t(i)], 0) + 2;
    }
    return true;
}
