/*
 * Composes print pages by copying pieces of the design's body, warp strip and weft strip onto a
 * white 16-bit page. The A4 layouts start with StartA4Page, which takes the size from the printer,
 * stores it in the form and draws the header; the free and repeat layouts work out their own size
 * and call CreatePage. The front and back layout has the plan draw its pieces afresh, while the
 * others copy the form's bitmaps. A piece too large for an A4 page is cut, and the composers
 * return false when nothing of the body would fit or a bitmap is unfit.
 */
#include "PageComposer.h"

#include "ErrorLog.h"
#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "Plan.h"
#include "Prompter.h"
#include "WorkArea.h"

#include <QPainter>
#include <algorithm>

namespace {

constexpr uint32_t kWhiteRef = 0xFFFFFF;

// A row takes two bytes per pixel rounded up to a multiple of 4: width 5 gives 10 bytes, stored as
// 12. The side limits come first and keep the product far within 64 bits; the byte limit is still
// needed, as 65535 x 65535 would take over 8 GB.
bool PageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPageSide && height <= kMaxPageSide &&
           ((width * 2 + 3) & ~int64_t(3)) * height <= kMaxPageBytes;
}

} // namespace

// The products are formed in 64 bits and the division cuts off fractions. A printable width of
// 2400 dots at 300 dpi gives 2400 * 160 / 300 = 1280 at 160; without a printer the width at 320 is
// 2520.
QSize A4PageSize(const TPrinterPage& printer, int32_t dpi) {
    if (printer.installed && printer.xDpi > 0 && printer.yDpi > 0)
        return QSize(int(int64_t(printer.printableWidth) * dpi / printer.xDpi),
                     int(int64_t(printer.printableHeight) * dpi / printer.yDpi));
    return QSize(ScaleLength(kNoPrinterPageWidth, dpi), ScaleLength(kNoPrinterPageHeight, dpi));
}

// With pages 1782 high, a band of 200 at 1700 would end at 1900, so it moves to 1782. A band
// ending exactly on the break stays. The first test also keeps a page height of 0 out of the
// remainder.
int64_t UnbrokenBandTop(int64_t top, int64_t height, int64_t pageHeight) {
    if (pageHeight <= 0 || height > pageHeight) return top;
    const int64_t used = top % pageHeight;
    return used + height > pageHeight ? top - used + pageHeight : top;
}

// Without highResolution nothing is woven again, yet a canvas of 320 or more still selects the
// high composers. Product data A and B leave early, with high false and weaveDpi 0.
TPrintResolution DecidePrintResolution(TPrintKind kind, bool highResolution, int32_t statusDpi,
                                       bool hairEffect, int32_t canvasDpi) {
    TPrintResolution r;
    int32_t dpi = canvasDpi;
    const bool productData = kind == pkProductDataA || kind == pkProductDataB;
    if (highResolution) {
        dpi = std::clamp(statusDpi, 320, 720);
        // Has to follow the clamp, which would lift 160 to 320. As 160 is below 320, high then
        // stays false and the page takes the canvas resolution.
        if (hairEffect) dpi = 160;
        if (!productData) r.weaveDpi = dpi;
    }
    if (productData) {
        r.pageDpi = 160;
        return r;
    }
    r.high = dpi >= 320;
    r.pageDpi = r.high ? dpi : canvasDpi;
    return r;
}

bool CreatePage(TMorvatBitmap& page, int64_t width, int64_t height) {
    // Tested before the old bitmap is freed, so a refused size leaves the page as it was. The
    // narrowing to 32 bits below relies on this test too.
    if (!PageSizeAllowed(width, height)) return false;
    page.FreeBitmap();
    page.SetBottomUp(false);
    if (!page.Create(int32_t(width), int32_t(height), 16, nullptr)) return false;
    // White row by row: the page can be hundreds of megabytes at 720.
    for (int32_t y = 0; y < page.Height; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(page.ScanLine(y));
        std::fill_n(row, page.Width, kWhite555);
    }
    return true;
}

TPageComposer::TPageComposer(TMainImageRecord& form, const TPrinterPage& printer)
    : form_(form), printer_(printer) {}

// The size is returned on failure as well, so callers must look at ok. The form's page size
// changes only once the page exists.
QSize TPageComposer::StartA4Page(TMorvatBitmap& page, int32_t dpi, bool& ok) {
    const QSize size = A4PageSize(printer_, dpi);
    ok = CreatePage(page, size.width(), size.height());
    if (!ok) return size;
    form_.pageWidth = size.width();
    form_.pageHeight = size.height();
    ok = DrawPageHeader(page, 0, dpi);
    return size;
}

bool TPageComposer::HasBack() const {
    return form_.plan && form_.plan->IsBackWoven();
}

// The printed part of the design for the free sizes: the work area's
// bounding box when it holds a mask, else the whole body; rows from the top.
QRect TPageComposer::FreeArea() const {
    const TMorvatBitmap* body = form_.canvasBitmap;
    if (!body) return QRect();
    const QRect whole(0, 0, body->Width, body->Height);
    if (!form_.workArea || !form_.workArea->Mask || form_.workArea->Bounds.isEmpty()) return whole;
    QRect b = form_.workArea->Bounds;
    // Bounds of a bottom-up body count rows from the other end. With a body 1000 high, top 100 and
    // height 300 become top 1000 - 100 - 300 = 600.
    if (body->BottomUp) b = QRect(b.left(), body->Height - b.top() - b.height(), b.width(), b.height());
    // Bounds wholly outside the body give an empty rectangle, which the callers refuse.
    return b.intersected(whole);
}

// The legend's height is known only after drawing, so it goes onto a bitmap of its own and the
// caller then makes room for it. DrawYarnLegend moves y below its lines, and the thumbnails
// continue from there.
bool TPageComposer::LegendBand(int32_t width, int32_t height, TMorvatBitmap& legend,
                               int32_t& legendHeight) {
    if (!CreatePage(legend, width, height)) return false;
    int32_t y = 20;
    if (!DrawYarnLegend(legend, 10, y, false, 0)) return false;
    legendHeight = DrawTextureThumbnails(legend, y);
    return true;
}

bool TPageComposer::ComposeImagePage(TMorvatBitmap& page) {
    const TMorvatBitmap *body = form_.canvasBitmap, *warp = form_.warpBarBitmap,
                        *weft = form_.weftBarBitmap;
    if (!Is16BitPicture(body) || !Is16BitPicture(warp) || !Is16BitPicture(weft)) return false;
    bool ok = false;
    const QSize size = StartA4Page(page, 160, ok);
    if (!ok) return false;
    const int32_t warpH = warp->Height, weftW = weft->Width;
    // The 16 is the left margin of 5, the gap of 5 before the weft strip and 6 at the right. On a
    // page 1260 wide with a weft strip of 40, the body gets at most 1204 columns and the weft
    // strip covers 1214 to 1253.
    const int32_t bodyW = std::min(body->Width, size.width() - weftW - 16);
    const int32_t bodyH = std::min(body->Height, size.height() - warpH - 76);
    // A page too small for any of the body is refused.
    if (bodyW <= 0 || bodyH <= 0) return false;
    // A body that is too high loses its first rows: of 1000 rows with room for 800, copying starts
    // at row 200. The weft strip uses the same start, so its rows stay level with the body's.
    const int32_t srcY = body->Height - bodyH;
    CopyPiece(page, 5, 40, *warp, 0, 0, bodyW, warpH);
    CopyPiece(page, 5, warpH + 45, *body, 0, srcY, bodyW, bodyH);
    CopyPiece(page, bodyW + 10, warpH + 45, *weft, 0, srcY, weftW, bodyH);
    return true;
}

bool TPageComposer::ComposeImageChipPage(TMorvatBitmap& page) {
    const TMorvatBitmap *body = form_.canvasBitmap, *warp = form_.warpBarBitmap,
                        *weft = form_.weftBarBitmap;
    if (!Is16BitPicture(body) || !Is16BitPicture(warp) || !Is16BitPicture(weft)) return false;
    bool ok = false;
    const QSize size = StartA4Page(page, 160, ok);
    if (!ok) return false;
    const int32_t W = size.width(), H = size.height();
    TMorvatBitmap legend;
    int32_t legendH = 0;
    if (!LegendBand(W - 1, H - 1, legend, legendH)) return false;
    const int32_t warpH = warp->Height, weftW = weft->Width;
    const int32_t bodyW = std::min(body->Width, W - weftW - 16);
    // The body gives way to the legend: when cut, it ends 25 rows plus the legend's height above
    // the page end. A legend that leaves no room for the body makes the page fail.
    const int32_t bodyH = std::min(body->Height, H - legendH - 70 - warpH);
    if (bodyW <= 0 || bodyH <= 0) return false;
    const int32_t srcY = body->Height - bodyH;
    CopyPiece(page, 5, 40, *warp, 0, 0, bodyW, warpH);
    CopyPiece(page, 5, warpH + 45, *body, 0, srcY, bodyW, bodyH);
    CopyPiece(page, bodyW + 10, warpH + 45, *weft, 0, srcY, weftW, bodyH);
    CopyPiece(page, 5, warpH + 45 + bodyH, legend, 5, 0, W - 11, legendH);
    return true;
}

// Each frame is an open line that leaves a gap for its title. It starts 10 units right of the
// text, runs around the rectangle and stops 10 units left of the text, which begins at 70. Lengths
// are given at 160 dpi and scaled by s.
bool DrawFrontBackFrames(TMorvatBitmap& page, int32_t W, int32_t H, int32_t dpi) {
    QPainter* canvas = page.GetCanvas();
    if (!canvas) return false;
    const auto s = [dpi](int32_t v) { return ScaleLength(v, dpi); };
    QFont font = canvas->font();
    font.setPointSize(std::max(1, s(18)));
    canvas->setFont(font);
    canvas->setPen(QColor(0, 0, 255));
    const QString front = QStringLiteral("[ FRONT   SIDE ]"), back = QStringLiteral("[ BACK   SIDE ]");
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    // drawText takes the baseline, so the ascent is added to put the top of the text at the given
    // height.
    canvas->drawText(s(70), s(48) + ascent, front);
    canvas->drawText(s(70), H / 2 + s(16) + ascent, back);
    const int tf = metrics.horizontalAdvance(front), tb = metrics.horizontalAdvance(back);
    canvas->setPen(QPen(Qt::black, std::max(1, s(3))));
    const QPoint frontLine[] = {{tf + s(80), s(62)},     {W - s(10), s(62)},
                                {W - s(10), H / 2 + s(3)}, {s(10), H / 2 + s(3)},
                                {s(10), s(62)},          {s(60), s(62)}};
    const QPoint backLine[] = {{tb + s(80), H / 2 + s(30)}, {W - s(10), H / 2 + s(30)},
                               {W - s(10), H - s(31)},      {s(10), H - s(31)},
                               {s(10), H / 2 + s(30)},      {s(60), H / 2 + s(30)}};
    canvas->drawPolyline(frontLine, 6);
    canvas->drawPolyline(backLine, 6);
    page.ReleaseCanvas(canvas);
    return true;
}

// print is set only when true is returned; after false it still holds the caller's value.
bool TPageComposer::ComposeFrontBackPage(TMorvatBitmap& page, bool& print) {
    TPlan* plan = form_.plan.get();
    const TMorvatBitmap *body = form_.canvasBitmap, *warp = form_.warpBarBitmap,
                        *weft = form_.weftBarBitmap;
    // HasBack also covers a missing plan, so this test must stay ahead of the first use of plan
    // below.
    if (!HasBack()) {
        ShowMessageBox(form_.texts.GetString(4), QString(), MB_OK);
        print = false;
        return true;
    }
    if (!Is16BitPicture(body) || !Is16BitPicture(warp) || !Is16BitPicture(weft)) return false;
    bool ok = false;
    const QSize size = StartA4Page(page, 160, ok);
    if (!ok) return false;
    const int32_t W = size.width(), H = size.height();
    if (!DrawFrontBackFrames(page, W, H, 160)) return false;
    const int32_t warpH = warp->Height, weftW = weft->Width;
    const int32_t bodyW = std::min(body->Width, W - weftW - 46);
    // Each half holds its own warp strip and body. With an even page height, a cut front body ends
    // at H / 2 - 4, above the frame line at H / 2 + 3, and the back body ends at H - 36, above the
    // line at H - 31.
    const int32_t bodyH = std::min(body->Height, H / 2 - warpH - 89);
    if (bodyW <= 0 || bodyH <= 0) return false;
    const uint32_t background = form_.BackgroundColor();
    // Selects, for each of the five pieces below, which of two plan methods draws it.
    const bool old = plan->oldFileFlag != 0;
    // Each piece is rendered afresh at its size into one work bitmap.
    TMorvatBitmap work;
    work.SetBottomUp(true);
    // The work bitmap is made anew for each piece because the sizes differ. A failed Create ends
    // the chain of && below, so later pieces are not drawn.
    auto render = [&](int32_t w, int32_t h, auto draw, int32_t x, int32_t y) {
        work.FreeBitmap();
        if (!work.Create(w, h, 16, nullptr)) return false;
        draw();
        CopyPiece(page, x, y, work, 0, 0, w, h);
        return true;
    };
    const TRgbColor rgb = TRgbColor(background);
    const bool rendered =
        render(bodyW, warpH,
               [&] { old ? plan->DrawWarpBarFront(&work) : plan->DrawWarpBar(&work, background, 160, false); },
               20, 80) &&
        render(bodyW, bodyH,
               [&] { old ? plan->DrawFront(&work, rgb) : plan->ChangeColorFront(&work, background, true); },
               20, warpH + 85) &&
        render(weftW, bodyH,
               [&] { old ? plan->DrawWeftBar(&work) : plan->DrawWeftBar(&work, background, 160); },
               bodyW + 30, warpH + 85) &&
        render(bodyW, warpH,
               [&] { old ? plan->DrawWarpBarBack(&work) : plan->DrawWarpBar(&work, background, 160, true); },
               20, H / 2 + 48) &&
        render(bodyW, bodyH,
               [&] { old ? plan->DrawBack(&work, rgb) : plan->ChangeColorBack(&work, background, true); },
               20, H / 2 + warpH + 53);
    // The copy below reads the weft strip back from the page itself, so the front strip must have
    // been drawn by now. Source and target lie in different halves and do not overlap.
    if (!rendered) return false;
    // The weft strip is the same on both sides.
    CopyPiece(page, bodyW + 30, H / 2 + warpH + 53, page, bodyW + 30, warpH + 85, weftW, bodyH);
    print = true;
    return true;
}

bool TPageComposer::ComposeFreePage(TMorvatBitmap& page) {
    const TMorvatBitmap *body = form_.canvasBitmap, *warp = form_.warpBarBitmap,
                        *weft = form_.weftBarBitmap;
    if (!Is16BitPicture(body) || !Is16BitPicture(warp) || !Is16BitPicture(weft)) return false;
    const QRect area = FreeArea();
    if (area.isEmpty()) return false;
    const int32_t warpH = warp->Height, weftW = weft->Width;
    // The page is made to fit, without margins or header: an area of 800 x 600 with a warp strip
    // 50 high and a weft strip 40 wide gives 845 x 655. Nothing is cut; a size over the limits is
    // refused.
    if (!CreatePage(page, int64_t(area.width()) + 5 + weftW, int64_t(warpH) + 5 + area.height()))
        return false;
    // The warp strip starts at the area's left column and the weft strip at its top row, which
    // keeps both in line with the part of the body shown.
    CopyPiece(page, 0, 0, *warp, area.left(), 0, area.width(), warpH);
    CopyPiece(page, 0, warpH + 5, *body, area.left(), area.top(), area.width(), area.height());
    CopyPiece(page, area.width() + 5, warpH + 5, *weft, 0, area.top(), weftW, area.height());
    return true;
}

bool TPageComposer::ComposeFreeHeaderPage(TMorvatBitmap& page) {
    const TMorvatBitmap *body = form_.canvasBitmap, *warp = form_.warpBarBitmap,
                        *weft = form_.weftBarBitmap;
    if (!Is16BitPicture(body) || !Is16BitPicture(warp) || !Is16BitPicture(weft)) return false;
    const QSize a4 = A4PageSize(printer_, 160);
    const int32_t PW = a4.width(), PH = a4.height();
    TMorvatBitmap legend;
    int32_t legendH = 0;
    // Drawn before the page is made, because the legend's height goes into the page's height.
    if (!LegendBand(PW, PH, legend, legendH)) return false;
    const QRect area = FreeArea();
    if (area.isEmpty()) return false;
    const int32_t warpH = warp->Height, weftW = weft->Width;
    // At least as wide as the A4 page, since the legend band is copied at that full width.
    const int64_t width = int64_t(area.width()) + weftW + 5 < PW ? PW : int64_t(area.width()) + weftW + 5;
    // The legend's lines are not cut by a page break.
    const int64_t legendTop = UnbrokenBandTop(int64_t(warpH) + 5 + area.height(), legendH, PH);
    // With a warp strip of 50, an area 1700 high, a legend of 100 and pages of 1782, the legend
    // would start at 1755 and cross the break. It moves to 1782, and the page becomes 1882 high.
    if (!CreatePage(page, width, legendTop + legendH)) return false;
    CopyPiece(page, 0, 0, *warp, area.left(), 0, area.width(), warpH);
    CopyPiece(page, 0, warpH + 5, *body, area.left(), area.top(), area.width(), area.height());
    CopyPiece(page, area.width() + 5, warpH + 5, *weft, 0, area.top(), weftW, area.height());
    CopyPiece(page, 0, legendTop, legend, 0, 0, PW, legendH);
    return true;
}

bool TPageComposer::ComposeRepeatPage(TMorvatBitmap& page, int32_t across, int32_t down) {
    const TMorvatBitmap* body = form_.canvasBitmap;
    TPlan* plan = form_.plan.get();
    if (!plan || !Is16BitPicture(body) || across < 1 || down < 1) return false;
    int32_t rw = 0, rh = 0;
    plan->GetRepeatSize(1, 1, false, rw, rh);
    // The repeat is what the body holds of it: a repeat larger than the
    // canvas is cut to the canvas.
    rw = std::min(rw, body->Width);
    rh = std::min(rh, body->Height);
    if (rw <= 0 || rh <= 0) return false;
    // Multiplied in 64 bits, so large repeat counts reach the size test without overflowing.
    const int64_t W = int64_t(rw) * across, H = int64_t(rh) * down;
    // CreatePage makes the same test, but only here does the user get a message.
    if (!PageSizeAllowed(W, H)) {
        ShowMessageBox(QStringLiteral("Too Big Pattern"), QString(), MB_OK);
        return false;
    }
    if (!CreatePage(page, W, H)) return false;
    // The tile is taken from the last rows of the body: a repeat 300 high in a body of 1000 starts
    // at row 700. Tiles 200 wide are then placed at 0, 200, 400 and so on, without gaps.
    const int32_t srcY = body->Height - rh;
    for (int32_t i = 0; i < down; ++i)
        for (int32_t j = 0; j < across; ++j)
            CopyPiece(page, int64_t(j) * rw, int64_t(i) * rh, *body, 0, srcY, rw, rh);
    return true;
}
