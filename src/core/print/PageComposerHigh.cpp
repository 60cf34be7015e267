// The composers at 320 dots per inch and more: the design area is tiled row
// by row from the plan's print-resolution repeat bitmaps (front, back, warp
// and weft strips), never copied from a full-size picture.
#include "PageComposer.h"

#include "MainImageRecord.h"
#include "MorvatBitmap.h"
#include "PageRows.h"
#include "Plan.h"
#include "Prompter.h"

#include <QPainter>
#include <algorithm>

namespace {

// Sizes in page dots at the print resolution: warpH is the height of the warp band above the
// design, weftW the width of the weft strip beside it, bodyW and bodyH the whole window body
// before a composer cuts it to the sheet. They are 64-bit so that multiplying by dpi cannot
// overflow.
struct HighSizes {
    int64_t warpH = 0, weftW = 0, bodyW = 0, bodyH = 0;
};

// The window's sizes scaled from 160 to dpi; false without the pieces.
bool ScaledSizes(const TMainImageRecord& form, int32_t dpi, HighSizes& s) {
    const TMorvatBitmap *body = form.canvasBitmap, *warp = form.warpBarBitmap,
                        *weft = form.weftBarBitmap;
    // The three window bitmaps give only their sizes; the pixels printed come from the plan's
    // pieces.
    if (!body || !warp || !weft) return false;
    // The product comes before the division, so only the final fraction is dropped: a height of
    // 101 at 400 dpi gives 40400 / 160 = 252.
    s.warpH = int64_t(warp->Height) * dpi / 160;
    s.weftW = int64_t(weft->Width) * dpi / 160;
    s.bodyW = int64_t(body->Width) * dpi / 160;
    s.bodyH = int64_t(body->Height) * dpi / 160;
    return true;
}

// Every source a kind reads, present and of at least one pixel; a missing
// or empty one fails the page (it would divide by zero in the tiling).
bool SourcesReady(std::initializer_list<const TMorvatBitmap*> sources) {
    return std::all_of(sources.begin(), sources.end(),
                       [](const TMorvatBitmap* b) { return Is16BitPicture(b); });
}

// The plan of a page that shows the front with its two bars, and the
// window's sizes at dpi; null when any of them is missing.
TPlan* FrontSources(const TMainImageRecord& form, int32_t dpi, HighSizes& z) {
    TPlan* plan = form.plan.get();
    // The plan is tested first because the source list dereferences it. z may already be filled
    // when the result is null, so only the returned pointer tells whether the page can be made.
    if (!plan || !ScaledSizes(form, dpi, z) ||
        !SourcesReady({plan->frontPatternHigh.get(), plan->warpBar.get(), plan->weftBar.get()}))
        return nullptr;
    return plan;
}

// Run once the tiling is finished, as references to these bitmaps must not be used afterwards. The
// plan has to be given new pieces before the next page, since FrontSources returns null without
// them. Early failure returns do not come here and leave the pieces in the plan.
void FreePrintSources(TPlan& plan) {
    plan.frontPatternHigh.reset();
    plan.warpBar.reset();
    plan.weftBar.reset();
}

// Warp strip rows top .. top + warpH - 1 take Sw rows r, columns tiled.
void TileWarpStrip(TMorvatBitmap& page, int64_t left, int64_t top, int64_t width,
                   int64_t warpH, const TMorvatBitmap& strip, bool mirror = false) {
    // The height is held to the strip's own rows, so the strip repeats across but not down. When
    // warpH is greater than strip.Height, the rest of the band keeps the page's ground.
    TileArea(page, left, top, width, std::min<int64_t>(warpH, strip.Height), strip, 0, 0, false,
             mirror);
}

} // namespace

// Makes an A4 page with the warp strip on top, the front below it and the weft strip to the right.
// Missing sources and a page that cannot be started both show the same message; a body with no
// room left only returns false.
bool TPageComposer::ComposeImagePageHigh(TMorvatBitmap& page, int32_t dpi) {
    HighSizes z;
    TPlan* plan = FrontSources(form_, dpi, z);
    if (!plan) {
        ShowMessageBox(QStringLiteral("Too Big Pattern"), QString(), MB_OK);
        return false;
    }
    bool ok = false;
    const QSize size = StartA4Page(page, dpi, ok);
    if (!ok) {
        ShowMessageBox(QStringLiteral("Too Big Pattern"), QString(), MB_OK);
        return false;
    }
    const auto s = [dpi](int32_t v) { return int64_t(ScaleLength(v, dpi)); };
    // The 16 units are the left margin of 5, the gap of 5 before the weft strip and about 6 left
    // over at the right. In the height, 45 of the 76 lie above the body along with the warp band,
    // and the rest stays free at the foot.
    const int64_t bodyW = std::min(z.bodyW, size.width() - z.weftW - s(16));
    const int64_t bodyH = std::min(z.bodyH, size.height() - z.warpH - s(76));
    if (bodyW <= 0 || bodyH <= 0) return false;
    const TMorvatBitmap &P = *plan->frontPatternHigh, &Sw = *plan->warpBar, &Sf = *plan->weftBar;
    TileWarpStrip(page, s(5), s(40), bodyW, z.warpH, Sw);
    // Anchored at the bottom: the lowest page row takes the last row of the repeat, so a body that
    // is not a whole number of repeats is cut at its top. The weft strip is anchored the same way
    // over the same bodyH, which keeps its rows beside those of the front when both sources have
    // one height.
    TileArea(page, s(5), s(45) + z.warpH, bodyW, bodyH, P, 0, 0, true);
    TileArea(page, s(10) + bodyW, s(45) + z.warpH, std::min<int64_t>(z.weftW, Sf.Width), bodyH, Sf,
             0, 0, true);
    FreePrintSources(*plan);
    return true;
}

bool TPageComposer::ComposeImageChipPageHigh(TMorvatBitmap& page, int32_t dpi) {
    HighSizes z;
    TPlan* plan = FrontSources(form_, dpi, z);
    if (!plan) return false;
    bool ok = false;
    const QSize size = StartA4Page(page, dpi, ok);
    if (!ok) return false;
    const int64_t W = size.width(), H = size.height();
    const auto s = [dpi](int32_t v) { return int64_t(ScaleLength(v, dpi)); };
    TMorvatBitmap legend;
    int32_t legendH = 0;
    // The legend is laid out at 160 dots per inch and enlarged afterwards, so the sheet is
    // converted back: W = 2400 at 320 dpi gives 1200. It is made before the body is sized because
    // its height, scaled up again, is taken off bodyH.
    const int64_t legendW = W * 160 / dpi;
    if (!LegendBand(int32_t(legendW), int32_t(H * 160 / dpi), legend, legendH)) return false;
    const int64_t bodyW = std::min(z.bodyW, W - z.weftW - s(16));
    const int64_t bodyH = std::min(z.bodyH, H - int64_t(legendH) * dpi / 160 - s(70) - z.warpH);
    if (bodyW <= 0 || bodyH <= 0) return false;
    const TMorvatBitmap &P = *plan->frontPatternHigh, &Sw = *plan->warpBar, &Sf = *plan->weftBar;
    TileWarpStrip(page, s(5), s(40), bodyW, z.warpH, Sw);
    TileArea(page, s(5), s(45) + z.warpH, bodyW, bodyH, P, 0, 0, true);
    TileArea(page, s(10) + bodyW, s(45) + z.warpH, std::min<int64_t>(z.weftW, Sf.Width), bodyH, Sf,
             0, 0, true);
    FreePrintSources(*plan);
    // The band begins right under the body, with its height scaled by the same dpi / 160 that was
    // reserved above: legendH = 300 at 320 dpi fills 600 rows.
    if (legendH > 0)
        StretchPiece(page,
                     QRect(int(s(5)), int(s(45) + z.warpH + bodyH), int(W - s(10)),
                           int(int64_t(legendH) * dpi / 160)),
                     legend, QRect(5, 0, int(legendW), legendH));
    return true;
}

// Puts front and back on one sheet, each in its own half with its own warp and weft strips. print
// is written only on the paths that return true; after false it still holds the caller's value.
bool TPageComposer::ComposeFrontBackPageHigh(TMorvatBitmap& page, bool& print, int32_t dpi) {
    TPlan* plan = form_.plan.get();
    if (!HasBack()) {
        ShowMessageBox(form_.texts.GetString(4), QString(), MB_OK);
        // A design without a back is not an error: the user gets the message, print tells the
        // caller to send nothing, and the result stays true.
        print = false;
        return true;
    }
    HighSizes z;
    if (!ScaledSizes(form_, dpi, z) ||
        !SourcesReady({plan->frontPatternHigh.get(), plan->backPatternHigh.get(),
                       plan->warpBar.get(), plan->weftBar.get()}))
        return false;
    bool ok = false;
    const QSize size = StartA4Page(page, dpi, ok);
    if (!ok) return false;
    const int64_t W = size.width(), H = size.height();
    const auto s = [dpi](int32_t v) { return int64_t(ScaleLength(v, dpi)); };
    if (!DrawFrontBackFrames(page, int32_t(W), int32_t(H), dpi)) return false;
    const int64_t bodyW = std::min(z.bodyW, W - z.weftW - s(46));
    // One bodyH serves both halves. The front starts 85 units below the page top and the back 53
    // below the middle, so the front is the tighter case and 89 leaves it about 4 units before H /
    // 2.
    const int64_t bodyH = std::min(z.bodyH, H / 2 - z.warpH - s(89));
    if (bodyW <= 0 || bodyH <= 0) return false;
    const TMorvatBitmap &P = *plan->frontPatternHigh, &Pb = *plan->backPatternHigh,
                        &Sw = *plan->warpBar, &Sf = *plan->weftBar;
    const int64_t weftW = std::min<int64_t>(z.weftW, Sf.Width);
    TileWarpStrip(page, s(20), s(80), bodyW, z.warpH, Sw);
    TileArea(page, s(20), s(85) + z.warpH, bodyW, bodyH, P, 0, 0, true);
    TileArea(page, s(30) + bodyW, s(85) + z.warpH, weftW, bodyH, Sf, 0, 0, true);
    // The back is seen from behind: mirrored left to right, its weft strip not.
    TileWarpStrip(page, s(20), H / 2 + s(48), bodyW, z.warpH, Sw, true);
    // The back and its warp strip are mirrored over the same bodyW from source column 0, so equal
    // source widths keep each warp colour above its own column. With bodyW = 10 and a repeat 4
    // wide, the page shows source columns 1, 0, 3, 2, 1, 0, 3, 2, 1, 0.
    TileArea(page, s(20), H / 2 + s(53) + z.warpH, bodyW, bodyH, Pb, 0, 0, true, true);
    TileArea(page, s(30) + bodyW, H / 2 + s(53) + z.warpH, weftW, bodyH, Sf, 0, 0, true);
    FreePrintSources(*plan);
    print = true;
    return true;
}

namespace {

// x0 and y0 are the repeat's column and row at the area's top left corner; w and h are the area's
// size in print dots.
struct FreeHighArea {
    int64_t x0 = 0, y0 = 0, w = 0, h = 0;
};

} // namespace

// The work area's part of the repeat at the print resolution, or the whole
// scaled body; false when a source is missing or empty.
static bool HighFreeArea(const TMainImageRecord& form, const TPlan& plan, const QRect& area,
                         bool hasArea, const HighSizes& z, FreeHighArea& a) {
    const TMorvatBitmap *P = plan.frontPatternHigh.get(), *Pl = plan.frontPattern.get();
    if (!hasArea) {
        a = {0, 0, z.bodyW, z.bodyH};
        return true;
    }
    if (!Is16BitPicture(P) || !Is16BitPicture(Pl) || !form.canvasBitmap) return false;
    // Print pixels per screen pixel of the repeat, kept separate because the two directions may
    // scale differently.
    const double sx = double(P->Width) / Pl->Width, sy = double(P->Height) / Pl->Height;
    const int64_t BH = form.canvasBitmap->Height;
    // R and B lie one past the last column and row. QRect's own right() and bottom() are one less
    // and would make the area a pixel short.
    const int64_t L = area.left(), T = area.top(), R = area.left() + area.width(),
                  B = area.top() + area.height();
    a.x0 = int64_t((L % Pl->Width) * sx) % P->Width;
    // The window's rows are counted from its bottom, so the start row is found from there. With BH
    // = 500, T = 249, a screen repeat 100 high and a print repeat 200 high, 250 % 100 = 50 rows
    // become 100, and y0 = 200 - 100 - 1 = 99.
    a.y0 = int64_t(double(P->Height) - double((BH - T - 1) % Pl->Height) * sy - 1) % P->Height;
    if (a.y0 < 0) a.y0 += P->Height;
    a.w = int64_t(double(R - L) * sx);
    a.h = int64_t(double(B - T) * sy);
    return true;
}

bool TPageComposer::ComposeFreePageHigh(TMorvatBitmap& page, int32_t dpi) {
    HighSizes z;
    TPlan* plan = FrontSources(form_, dpi, z);
    if (!plan) return false;
    const QRect area = FreeArea();
    // An area equal to the whole window counts as no area, and the scaled body is then tiled from
    // the repeat's first row and column. canvasBitmap can be read here because FrontSources has
    // already required it.
    const bool hasArea = area != QRect(0, 0, form_.canvasBitmap->Width, form_.canvasBitmap->Height);
    FreeHighArea a;
    if (!HighFreeArea(form_, *plan, area, hasArea, z, a) || a.w <= 0 || a.h <= 0) return false;
    const auto s = [dpi](int32_t v) { return int64_t(ScaleLength(v, dpi)); };
    if (!CreatePage(page, s(5) + a.w + z.weftW, s(5) + z.warpH + a.h)) return false;
    const TMorvatBitmap &P = *plan->frontPatternHigh, &Sw = *plan->warpBar, &Sf = *plan->weftBar;
    // The strips start at the same phase as the front: the warp strip takes a.x0 and the weft
    // strip a.y0. Changing one start without the other would put the yarn colours beside the wrong
    // threads.
    TileArea(page, 0, 0, a.w, std::min<int64_t>(z.warpH, Sw.Height), Sw, a.x0, 0, false);
    TileArea(page, 0, s(5) + z.warpH, a.w, a.h, P, a.x0, a.y0, false);
    TileArea(page, s(5) + a.w, s(5) + z.warpH, std::min<int64_t>(z.weftW, Sf.Width), a.h, Sf, 0,
             a.y0, false);
    FreePrintSources(*plan);
    return true;
}

bool TPageComposer::ComposeFreeHeaderPageHigh(TMorvatBitmap& page, int32_t dpi) {
    HighSizes z;
    TPlan* plan = FrontSources(form_, dpi, z);
    if (!plan) return false;
    const QSize a4 = A4PageSize(printer_, 160);
    TMorvatBitmap legend;
    int32_t legendH = 0;
    if (!LegendBand(a4.width(), a4.height(), legend, legendH)) return false;
    const QRect area = FreeArea();
    const bool hasArea = area != QRect(0, 0, form_.canvasBitmap->Width, form_.canvasBitmap->Height);
    FreeHighArea a;
    if (!HighFreeArea(form_, *plan, area, hasArea, z, a) || a.w <= 0 || a.h <= 0) return false;
    const auto s = [dpi](int32_t v) { return int64_t(ScaleLength(v, dpi)); };
    const int64_t pw = int64_t(a4.width()) * dpi / 160;
    // At least as wide as the A4 sheet, so the legend, stretched to pw, fits beside a narrow area
    // too.
    const int64_t width = std::max(s(5) + a.w + z.weftW, pw);
    const int64_t legendScaled = int64_t(legendH) * dpi / 160;
    // The legend's lines are not cut by a page break.
    const int64_t legendTop =
        UnbrokenBandTop(s(5) + z.warpH + a.h, legendScaled, A4PageSize(printer_, dpi).height());
    if (!CreatePage(page, width, legendTop + legendScaled)) return false;
    const TMorvatBitmap &P = *plan->frontPatternHigh, &Sw = *plan->warpBar, &Sf = *plan->weftBar;
    TileArea(page, 0, 0, a.w, std::min<int64_t>(z.warpH, Sw.Height), Sw, a.x0, 0, false);
    TileArea(page, 0, s(5) + z.warpH, a.w, a.h, P, a.x0, a.y0, false);
    TileArea(page, s(5) + a.w, s(5) + z.warpH, std::min<int64_t>(z.weftW, Sf.Width), a.h, Sf, 0,
             a.y0, false);
    FreePrintSources(*plan);
    if (legendH > 0)
        StretchPiece(page, QRect(0, int(legendTop), int(pw), int(legendScaled)), legend,
                     QRect(0, 0, a4.width(), legendH));
    return true;
}

// Fills the page with whole repeats, without bars or margins. Only the front is needed, and it
// stays in the plan afterwards.
bool TPageComposer::ComposeRepeatPageHigh(TMorvatBitmap& page, int32_t across, int32_t down) {
    TPlan* plan = form_.plan.get();
    if (!plan || across < 1 || down < 1 || !SourcesReady({plan->frontPatternHigh.get()}))
        return false;
    int32_t W = 0, H = 0;
    plan->GetRepeatSize(across, down, true, W, H);
    // GetRepeatSize clamps to 32 bits; the page's own limits are checked
    // on the 64-bit product.
    int32_t rw = 0, rh = 0;
    // A repeat 5000 wide taken 1000000 times is 5000000000, more than 32 bits hold, so W alone
    // could not show how far it is over the limit.
    plan->GetRepeatSize(1, 1, true, rw, rh);
    if (int64_t(rw) * across > kMaxPageSide || int64_t(rh) * down > kMaxPageSide ||
        !CreatePage(page, W, H)) {
        ShowMessageBox(QStringLiteral("Too Big Pattern"), QString(), MB_OK);
        return false;
    }
    const TMorvatBitmap& P = *plan->frontPatternHigh;
    TileArea(page, 0, 0, W, H, P, 0, 0, false);
    return true;
}
