#pragma once
// The cell arithmetic of the weave designer's drawing tools, kept apart from
// the window: dots, straight lines, and the selection window's Move, Copy,
// Fill and Repeat. The window keeps the tool state and the undo steps and
// calls these on its weave.
//
// The designer addresses its cells as the view shows them: a grid's row is y
// counted from the top of the view (row 0 the top pick), its column x the end.
// The band of the selection window is XorRangeOutline with value 7.
#include "TextureArrangeCanvas.h"

#include <cstdint>

// A rectangle of cells: Left and Top inclusive, Right and Bottom exclusive.
struct TCellRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TCellRect&) const = default;
};

// The rectangle spanned by two corner cells, both included, in any order.
TCellRect RectFromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Sets cell (x, y) to value; false, and nothing set, outside the grid.
bool DrawDot(TWeaveGrid& grid, int32_t x, int32_t y, uint8_t value);
// A one-cell-wide line from the start cell to the end cell, both included,
// stepping to one of the eight neighbours at a time (Bresenham). Cells that
// fall outside the grid are left out.
void DrawLine(TWeaveGrid& grid, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value);

// The cells of a rectangle as a grid of its own; cells of the rectangle that
// lie outside the grid come as 0.
TWeaveGrid CopyCells(const TWeaveGrid& grid, const TCellRect& rect);
// Draws the tile with its top-left cell at (px, py); cells outside are left out.
void PasteCells(TWeaveGrid& grid, const TWeaveGrid& tile, int32_t px, int32_t py);

// Where the window's cells go for a pointer cell along one side: centred on
// the pointer, then pushed back inside 0..total.
int32_t WindowPlacement(int32_t pointer, int32_t extent, int32_t total);

// Move: the window's cells become white, then its former cells are drawn
// with their top-left corner at (px, py). The window's new rectangle.
TCellRect MoveWindowCells(TWeaveGrid& grid, const TCellRect& window, int32_t px, int32_t py);
// Fill: the whole grid becomes the tile repeated in every direction, one
// copy with its top-left cell at (px, py). A tile without cells changes nothing.
void FillWithTile(TWeaveGrid& grid, const TWeaveGrid& tile, int32_t px, int32_t py);
// Repeat: the cells the window's pattern is continued over for a pointer
// cell (x, y), from the window up to and including the pointer's column and
// row, limited to the grid.
TCellRect RepeatExtents(const TCellRect& window, int32_t x, int32_t y, int32_t width,
                        int32_t height);
// Repeat: every cell of RepeatExtents takes the window's pattern (tile, its
// cells) continued from the window's own position.
void RepeatWindowCells(TWeaveGrid& grid, const TWeaveGrid& tile, const TCellRect& window, int32_t x,
                       int32_t y);
