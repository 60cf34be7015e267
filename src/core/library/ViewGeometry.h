#pragma once
// The arithmetic of the zoomable image views, kept apart from the widgets so
// that it can be checked without a window: scroll clamps, zoom about an
// anchor, the bottom-aligned layouts of the weave and select views, repeat
// tiling coordinates, grid line positions and the outline patterns.
//
// A view shows zoomIn control pixels for every zoomOut bitmap pixels. Every
// routine here treats a zoom part below 1 as 1, so no caller can divide by
// nothing. Picture rows count from the top of the picture as it is shown;
// a bottom-up bitmap stores its rows the other way round.
#include <cstdint>
#include <vector>

namespace ViewGeometry {

// A zoom part as the arithmetic uses it: at least 1.
inline int32_t ZoomPart(int32_t value) {
    return value < 1 ? 1 : value;
}

// Remainder that is never negative, for tiling; 0 for a divisor below 1.
int32_t PositiveMod(int64_t value, int32_t divisor);

// Bitmap pixels that a control extent shows: extent x out / in.
int32_t VisibleExtent(int32_t controlExtent, int32_t zoomIn, int32_t zoomOut);
// Control pixels that a bitmap extent takes: extent x in / out.
int32_t ControlExtent(int32_t bitmapExtent, int32_t zoomIn, int32_t zoomOut);

// A scroll position as the views clamp it: within 0 .. bitmap - visible
// (a bitmap smaller than the view keeps 0), then rounded down to a multiple
// of zoomOut. Without clamping (a view that follows a parent) only the
// rounding applies.
int32_t ClampPosition(int32_t value, int32_t controlExtent, int32_t bitmapExtent, int32_t zoomIn,
                      int32_t zoomOut, bool clamp);

// The position after a resize: a bitmap smaller than the view goes back to
// 0 when positive, else a position beyond bitmap - visible comes back to it.
int32_t ResizedPosition(int32_t value, int32_t controlExtent, int32_t bitmapExtent, int32_t zoomIn,
                        int32_t zoomOut);

struct TZoomAxis {
    int32_t position = 0;
    int32_t anchor = 0;        // control pixels
    int32_t controlExtent = 0; // control pixels
    int32_t bitmapExtent = 0;  // bitmap pixels
};
// The position on one axis after the zoom changes from in/out to
// newIn/newOut, keeping the bitmap point under the anchor where it was, then
// clamped to the bitmap and rounded down to a multiple of newOut.
int32_t ZoomedPosition(const TZoomAxis& axis, int32_t in, int32_t out, int32_t newIn,
                       int32_t newOut);

// Layout of a view: the control row where the image begins and the picture
// row shown there; in repeat mode also the row shown at the top of the view
// and the rows by which the view is higher than the bitmap.
struct TViewLayout {
    int32_t OffsetY = 0;
    int32_t TopRow = 0;
    int32_t RepeatPhase = 0;
    int32_t RepeatGap = 0;
};

// The weave view: bottom-aligned, PositionY counts rows scrolled up from
// the bottom. previous gives the repeat values kept when not tiling.
TViewLayout WeaveLayout(bool repeat, int32_t controlHeight, int32_t bitmapHeight, int32_t positionY,
                        int32_t zoomIn, int32_t zoomOut, const TViewLayout& previous);

// The select view: bottom-up bitmaps bottom-aligned as in the weave view,
// top-down bitmaps from the top with PositionY as the top row.
TViewLayout SelectLayout(bool bottomUp, int32_t controlHeight, int32_t bitmapHeight,
                         int32_t positionY, int32_t zoomIn, int32_t zoomOut);

// Control to bitmap: value x out / in + start (truncating toward zero).
int32_t ControlToBitmap(int32_t value, int32_t zoomIn, int32_t zoomOut, int32_t start);
// Bitmap to control: in x (value - start) / out.
int32_t BitmapToControl(int32_t value, int32_t zoomIn, int32_t zoomOut, int32_t start);

// Grid lines along one axis of a view: the phase is the bitmap pixel at the
// view's edge, the gap the distance between lines in bitmap pixels, the
// extent the control pixels to cover. The first line lies where the next
// multiple of the gap falls, or at 0 when the edge is on one; with
// skipEdgeLine a line on the edge is left out (the repeat view draws it
// itself). Nothing for a gap or zoom that would not advance a whole pixel.
std::vector<int32_t> GridLines(double phase, double gap, int32_t zoomIn, int32_t zoomOut,
                               int32_t extent, bool skipEdgeLine = false);
// True when the phase lies on a grid line (the remainder is 0).
bool GridPhaseOnLine(double phase, double gap);
// The grid is drawn only while a cell takes at least 5 control pixels on
// both axes.
bool GridVisible(double gapX, double gapY, int32_t zoomIn, int32_t zoomOut);

// The eight 8 x 8 outline patterns: in pattern n the pixel of column c and
// row r is black when (c + r + n) mod 8 < 4.
bool FramePatternBlack(int n, int column, int row);

// Cells of a repeat view: the bitmap column and row under a view point,
// wrapped into the bitmap with a remainder that is never negative.
int32_t RepeatColumn(int32_t x, int32_t zoomIn, int32_t zoomOut, int32_t positionX,
                     int32_t bitmapWidth);
int32_t RepeatRow(int32_t y, int32_t offsetY, int32_t zoomIn, int32_t zoomOut, int32_t topRow,
                  int32_t repeatPhase, int32_t bitmapHeight);

} // namespace ViewGeometry
