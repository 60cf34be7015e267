/*
 * Rewrites a rectangle of weave cells in place. TransformCells first copies the rectangle and then
 * fills the destination cells from that copy, so no source cell is lost before it is read.
 * ReverseBitmap needs no copy, because a cell's new value depends on that cell alone. Both test
 * the rectangle against the grid before the first write, so a refusal leaves the grid as it was.
 */
#include "DesignerTransforms.h"

namespace {

bool InsideGrid(const TWeaveGrid& grid, const TCellRect& rect) {
    return rect.Left >= 0 && rect.Top >= 0 && rect.Left <= rect.Right && rect.Top <= rect.Bottom &&
           rect.Right <= grid.Width && rect.Bottom <= grid.Height;
}

} // namespace

TCellRect TransformRect(const TWeaveGrid& grid, const TCellRect* window) {
    return window ? *window : TCellRect{0, 0, grid.Width, grid.Height};
}

bool TransformCells(TWeaveGrid& grid, const TCellRect& rect, TWeaveTransform transform) {
    if (!InsideGrid(grid, rect)) return false;
    const int32_t w = rect.Width(), h = rect.Height();
    const bool turn = transform == wtRotateL || transform == wtRotateR;
    if (turn && w != h) return false;
    if (w == 0 || h == 0) return true;
    const TWeaveGrid t = CopyCells(grid, rect);
    // For every new cell (c, r) of the rectangle, the cell of t it takes.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            int32_t fromC = c, fromR = r;
            switch (transform) {
            case wtUpDown:
                fromR = h - 1 - r;
                break;
            case wtMirror:
                fromC = w - 1 - c;
                break;
            case wtRotateL:
                // In a 3 by 3 rectangle the new top-left cell (0, 0) takes (2, 0), the old
                // top-right corner.
                fromR = c, fromC = w - 1 - r;
                break;
            case wtRotateR:
                fromR = h - 1 - c, fromC = r;
                break;
            case wtShiftU:
                fromR = (r + 1) % h;
                break;
            case wtShiftD:
                // Adding h - 1 instead of subtracting 1 keeps the left side of % from going
                // negative: with h = 4, row 0 takes row 3.
                fromR = (r + h - 1) % h;
                break;
            case wtShiftL:
                fromC = (c + 1) % w;
                break;
            case wtShiftR:
                fromC = (c + w - 1) % w;
                break;
            }
            grid.At(rect.Left + c, rect.Top + r) = t.At(fromC, fromR);
        }
    return true;
}

bool ReverseBitmap(TWeaveGrid& grid, const TCellRect& rect) {
    if (!InsideGrid(grid, rect)) return false;
    for (int32_t y = rect.Top; y < rect.Bottom; ++y)
        for (int32_t x = rect.Left; x < rect.Right; ++x)
            grid.At(x, y) = uint8_t(~grid.At(x, y) & 1);
    return true;
}
