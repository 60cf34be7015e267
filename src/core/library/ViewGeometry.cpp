/*
 * Turns positions, zoom parts and extents into the numbers a view paints with, as pure functions
 * without shared state. Scaling multiplies in 64 bits before it divides, so large extents don't
 * overflow and little precision is lost. WeaveLayout, which SelectLayout reuses for bottom-up
 * bitmaps, yields the OffsetY, TopRow and RepeatPhase that RepeatRow takes to find the bitmap row
 * under a view row. The grid routines work in doubles because gaps may be fractional.
 */
#include "ViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ViewGeometry {

namespace {

// Pins a 64-bit result to the nearest int32 limit, where a plain cast would wrap and could change
// its sign.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The remainder takes the sign of value, so a negative position moves toward zero: with zoomOut 4,
// 7 gives 4 and -5 gives -4.
int32_t RoundDownToZoomOut(int32_t value, int32_t zoomOut) {
    return zoomOut > 1 ? value - value % zoomOut : value;
}

} // namespace

// C++ remainders follow the dividend: -3 % 8 is -3, and adding the divisor gives 5.
int32_t PositiveMod(int64_t value, int32_t divisor) {
    if (divisor < 1) return 0;
    const int64_t r = value % divisor;
    return static_cast<int32_t>(r < 0 ? r + divisor : r);
}

int32_t VisibleExtent(int32_t controlExtent, int32_t zoomIn, int32_t zoomOut) {
    return Saturate(int64_t(controlExtent) * ZoomPart(zoomOut) / ZoomPart(zoomIn));
}

int32_t ControlExtent(int32_t bitmapExtent, int32_t zoomIn, int32_t zoomOut) {
    return Saturate(int64_t(bitmapExtent) * ZoomPart(zoomIn) / ZoomPart(zoomOut));
}

int32_t ClampPosition(int32_t value, int32_t controlExtent, int32_t bitmapExtent, int32_t zoomIn,
                      int32_t zoomOut, bool clamp) {
    zoomOut = ZoomPart(zoomOut);
    if (clamp) {
        // Capping visible at the bitmap keeps the upper limit from going negative.
        const int32_t visible =
            std::min(VisibleExtent(controlExtent, zoomIn, zoomOut), bitmapExtent);
        value = std::max(0, std::min(value, bitmapExtent - visible));
    }
    // Rounding comes after the clamp, so the result may lie below the limit: with zoomOut 4 a
    // limit of 63 yields 60.
    return RoundDownToZoomOut(value, zoomOut);
}

int32_t ResizedPosition(int32_t value, int32_t controlExtent, int32_t bitmapExtent, int32_t zoomIn,
                        int32_t zoomOut) {
    const int32_t visible = VisibleExtent(controlExtent, zoomIn, zoomOut);
    if (bitmapExtent < visible) return value > 0 ? 0 : value;
    return std::min(value, bitmapExtent - visible);
}

int32_t ZoomedPosition(const TZoomAxis& axis, int32_t in, int32_t out, int32_t newIn,
                       int32_t newOut) {
    in = ZoomPart(in);
    out = ZoomPart(out);
    newIn = ZoomPart(newIn);
    newOut = ZoomPart(newOut);
    // Bitmap pixels from the view's corner to the anchor.
    const int64_t d = std::min<int64_t>(int64_t(axis.anchor) * out / in, axis.bitmapExtent);
    // d * a / b is the anchor distance at the new zoom. From 1/1 to 2/1 with position 100 and
    // anchor 50, d is 50 and shrinks to 25, so position becomes 125 and bitmap pixel 150 stays
    // under the anchor.
    const int64_t a = int64_t(in) * newOut;
    const int64_t b = int64_t(out) * newIn;
    int64_t position = int64_t(axis.position) + d - d * a / b;
    position = std::min<int64_t>(position, int64_t(axis.bitmapExtent) -
                                               int64_t(axis.controlExtent) * newOut / newIn);
    // The lower bound comes last: a bitmap smaller than the view makes the upper limit negative,
    // and 0 must win.
    position = std::max<int64_t>(position, 0);
    return RoundDownToZoomOut(Saturate(position), newOut);
}

TViewLayout WeaveLayout(bool repeat, int32_t controlHeight, int32_t bitmapHeight, int32_t positionY,
                        int32_t zoomIn, int32_t zoomOut, const TViewLayout& previous) {
    zoomIn = ZoomPart(zoomIn);
    zoomOut = ZoomPart(zoomOut);
    const int32_t H = controlHeight, h = bitmapHeight;
    const int32_t vh = VisibleExtent(H, zoomIn, zoomOut);
    TViewLayout layout = previous;
    if (h >= vh) {
        // Control pixels too few for a whole row go to the top. Height 101 at zoom 4/1 shows 25
        // rows in 100 pixels, so OffsetY is 1.
        layout.OffsetY = zoomIn > 1 ? H - ControlExtent(vh, zoomIn, zoomOut) : 0;
        layout.TopRow = h - positionY - vh;
        if (repeat) layout.RepeatPhase = layout.RepeatGap = 0;
        return layout;
    }
    layout.TopRow = 0;
    if (!repeat) {
        layout.OffsetY = H - ControlExtent(h, zoomIn, zoomOut);
        return layout;
    }
    layout.OffsetY = zoomIn > 1 ? H % zoomIn : 0;
    // The bitmap's bottom row lands on the control's bottom row: count the
    // rows shown above OffsetY back from there.
    const int32_t shown = VisibleExtent(H - layout.OffsetY, zoomIn, zoomOut);
    // With 25 rows shown and h 10, the phase is 10 - 5 = 5, and the last shown row is (24 + 5) mod
    // 10 = 9, the bitmap's bottom. An exact fit gives h itself, which RepeatRow wraps to 0.
    layout.RepeatPhase = h > 0 ? h - PositiveMod(shown, h) : 0;
    layout.RepeatGap = vh - h;
    return layout;
}

TViewLayout SelectLayout(bool bottomUp, int32_t controlHeight, int32_t bitmapHeight,
                         int32_t positionY, int32_t zoomIn, int32_t zoomOut) {
    TViewLayout layout;
    if (!bottomUp) {
        layout.TopRow = positionY;
        return layout;
    }
    return WeaveLayout(false, controlHeight, bitmapHeight, positionY, zoomIn, zoomOut, layout);
}

// At zoom 4/1 with start 10, control pixel 7 gives 11; BitmapToControl turns 11 back into 4, the
// first control pixel of that bitmap pixel.
int32_t ControlToBitmap(int32_t value, int32_t zoomIn, int32_t zoomOut, int32_t start) {
    return Saturate(int64_t(value) * ZoomPart(zoomOut) / ZoomPart(zoomIn) + start);
}

int32_t BitmapToControl(int32_t value, int32_t zoomIn, int32_t zoomOut, int32_t start) {
    return Saturate(int64_t(ZoomPart(zoomIn)) * (int64_t(value) - start) / ZoomPart(zoomOut));
}

bool GridPhaseOnLine(double phase, double gap) {
    // Written as !(gap > 0) so that a NaN gap is refused too.
    if (!(gap > 0) || !std::isfinite(phase) || !std::isfinite(gap)) return false;
    const double k = std::floor(phase / gap);
    return phase - k * gap == 0;
}

std::vector<int32_t> GridLines(double phase, double gap, int32_t zoomIn, int32_t zoomOut,
                               int32_t extent, bool skipEdgeLine) {
    std::vector<int32_t> lines;
    if (!(gap > 0) || !std::isfinite(phase) || !std::isfinite(gap) || extent <= 0) return lines;
    const double scale = double(ZoomPart(zoomIn)) / ZoomPart(zoomOut);
    const double step = gap * scale;
    // A step under a pixel would draw every column many times over.
    if (!(step >= 1.0) || !std::isfinite(step)) return lines;
    const double k = std::floor(phase / gap);
    const double r = phase - k * gap;
    // With phase 7, gap 5 and zoom 2/1, r is 2, so lines fall at 6, 16, 26 and so on.
    const double first = r > 0 ? (gap - r) * scale : (skipEdgeLine ? step : 0.0);
    for (int64_t i = 0;; ++i) {
        // Multiplying from first, not adding step repeatedly, keeps rounding errors from building
        // up along the axis.
        const double t = first + double(i) * step;
        if (!(t < extent)) break;
        lines.push_back(static_cast<int32_t>(t));
    }
    return lines;
}

bool GridVisible(double gapX, double gapY, int32_t zoomIn, int32_t zoomOut) {
    const double scale = double(ZoomPart(zoomIn)) / ZoomPart(zoomOut);
    return gapX * scale >= 5.0 && gapY * scale >= 5.0;
}

// Raising n by one shifts the diagonal stripes by one pixel. The sum is 64-bit, so large
// coordinates can't overflow.
bool FramePatternBlack(int n, int column, int row) {
    return PositiveMod(int64_t(column) + row + n, 8) < 4;
}

int32_t RepeatColumn(int32_t x, int32_t zoomIn, int32_t zoomOut, int32_t positionX,
                     int32_t bitmapWidth) {
    return PositiveMod(int64_t(x) * ZoomPart(zoomOut) / ZoomPart(zoomIn) + positionX, bitmapWidth);
}

// offsetY is taken off in control pixels, before scaling; topRow and repeatPhase are already
// bitmap rows and are added after it.
int32_t RepeatRow(int32_t y, int32_t offsetY, int32_t zoomIn, int32_t zoomOut, int32_t topRow,
                  int32_t repeatPhase, int32_t bitmapHeight) {
    return PositiveMod((int64_t(y) - offsetY) * ZoomPart(zoomOut) / ZoomPart(zoomIn) + topRow +
                           repeatPhase,
                       bitmapHeight);
}

} // namespace ViewGeometry
