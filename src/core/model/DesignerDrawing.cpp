/*
 * Edits the cells of a weave grid by dots, lines and tiles. Rectangles are half open, Right and
 * Bottom lying one past the last cell. DrawLine and PasteCells write through DrawDot, which drops
 * cells outside the grid, while the tiling functions visit only cells within it.
 */
#include "DesignerDrawing.h"

#include "ViewGeometry.h"

#include <algorithm>
#include <cstdlib>

TCellRect RectFromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
}

bool DrawDot(TWeaveGrid& grid, int32_t x, int32_t y, uint8_t value) {
    if (x < 0 || y < 0 || x >= grid.Width || y >= grid.Height) return false;
    grid.At(x, y) = value;
    return true;
}

// Bresenham's line, both ends included, for any direction: (0, 0) to (3, 1) marks (0, 0), (1, 0),
// (2, 1) and (3, 1). The differences are 64-bit so that distant corners cannot overflow.
void DrawLine(TWeaveGrid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value) {
    const int64_t dx = std::abs(int64_t(x2) - x1), dy = -std::abs(int64_t(y2) - y1);
    const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int64_t err = dx + dy;
    int32_t x = x1, y = y1;
    for (;;) {
        DrawDot(grid, x, y, value);
        if (x == x2 && y == y2) break;
        // Taken once, so that both tests judge the same error; a diagonal step passes both.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

TWeaveGrid CopyCells(const TWeaveGrid& grid, const TCellRect& rect) {
    TWeaveGrid tile(rect.Width(), rect.Height());
    for (int32_t r = 0; r < tile.Height; ++r) {
        const int32_t y = rect.Top + r;
        // Cells of the rectangle outside the grid are skipped and keep the new tile's initial
        // value.
        if (y < 0 || y >= grid.Height) continue;
        for (int32_t c = 0; c < tile.Width; ++c) {
            const int32_t x = rect.Left + c;
            if (x >= 0 && x < grid.Width) tile.At(c, r) = grid.At(x, y);
        }
    }
    return tile;
}

void PasteCells(TWeaveGrid& grid, const TWeaveGrid& tile, int32_t px, int32_t py) {
    for (int32_t r = 0; r < tile.Height; ++r)
        for (int32_t c = 0; c < tile.Width; ++c)
            DrawDot(grid, px + c, py + r, tile.At(c, r));
}

// Centres the window on the pointer, then pushes it inside: extent 4 of 10 starts at 3 for pointer
// 5 and at 6 for pointer 9.
int32_t WindowPlacement(int32_t pointer, int32_t extent, int32_t total) {
    int32_t p = pointer - extent / 2;
    if (p < 0) p = 0;
    if (p + extent > total) p = total - extent;
    return p;
}

TCellRect MoveWindowCells(TWeaveGrid& grid, const TCellRect& window, int32_t px, int32_t py) {
    // Copied before clearing, as the old and new places may overlap.
    const TWeaveGrid tile = CopyCells(grid, window);
    // This clearing is not clipped, so the window must lie inside the grid.
    for (int32_t y = window.Top; y < window.Bottom; ++y)
        std::fill_n(&grid.Cells[size_t(y) * grid.Width + window.Left], window.Width(), 0);
    PasteCells(grid, tile, px, py);
    return {px, py, px + window.Width(), py + window.Height()};
}

void FillWithTile(TWeaveGrid& grid, const TWeaveGrid& tile, int32_t px, int32_t py) {
    if (tile.Width < 1 || tile.Height < 1) return;
    for (int32_t y = 0; y < grid.Height; ++y) {
        // Cells before the tile's origin need a remainder that is not negative: with height 4 and
        // py 5, y = 3 takes row 2.
        const int32_t r = ViewGeometry::PositiveMod(int64_t(y) - py, tile.Height);
        for (int32_t x = 0; x < grid.Width; ++x)
            grid.At(x, y) = tile.At(ViewGeometry::PositiveMod(int64_t(x) - px, tile.Width), r);
    }
}

TCellRect RepeatExtents(const TCellRect& window, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
    TCellRect range;
    // The window grows only towards the pointer: columns 4 to 8 become 4 to 11 for x = 10, and 1
    // to 8 for x = 1.
    range.Left = x >= window.Left ? window.Left : x;
    range.Right = x >= window.Left ? std::max(window.Right, x + 1) : window.Right;
    range.Top = y >= window.Top ? window.Top : y;
    range.Bottom = y >= window.Top ? std::max(window.Bottom, y + 1) : window.Bottom;
    range.Left = std::max(range.Left, 0);
    range.Top = std::max(range.Top, 0);
    range.Right = std::min(range.Right, width);
    range.Bottom = std::min(range.Bottom, height);
    return range;
}

void RepeatWindowCells(TWeaveGrid& grid, const TWeaveGrid& tile, const TCellRect& window, int32_t x,
                       int32_t y) {
    if (tile.Width < 1 || tile.Height < 1) return;
    const TCellRect range = RepeatExtents(window, x, y, grid.Width, grid.Height);
    for (int32_t cy = range.Top; cy < range.Bottom; ++cy) {
        // Counted from the window's corner, not the range's, so the pattern stays in step when the
        // range grows up or left.
        const int32_t r = ViewGeometry::PositiveMod(int64_t(cy) - window.Top, tile.Height);
        for (int32_t cx = range.Left; cx < range.Right; ++cx)
            grid.At(cx, cy) =
                tile.At(ViewGeometry::PositiveMod(int64_t(cx) - window.Left, tile.Width), r);
    }
}
