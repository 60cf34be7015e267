#pragma once
// The weave designer's transforms on a rectangle of cells (the selection
// window, or the whole weave without one): flips, quarter turns, cyclic
// shifts by one cell and the colour reverse. Rows are counted from the top of
// the view, as in DesignerDrawing.h; up and left are as the view shows them.
#include "DesignerDrawing.h"

enum TWeaveTransform : int {
    wtUpDown,  // the top and bottom picks of the rectangle exchanged
    wtMirror,  // its first and last ends exchanged
    wtRotateL, // a quarter turn counter-clockwise
    wtRotateR, // a quarter turn clockwise
    wtShiftU,  // every pick one row up, the top row wrapping to the bottom
    wtShiftD,
    wtShiftL, // every end one column left, the first column wrapping to the last
    wtShiftR,
};

// The rectangle of a transform: the window when there is one, else the weave.
TCellRect TransformRect(const TWeaveGrid& grid, const TCellRect* window);
// Rewrites the cells of the rectangle; cells outside stay. False, and the
// grid unchanged, for a turn of a rectangle that is not square or a
// rectangle that does not lie inside the grid.
bool TransformCells(TWeaveGrid& grid, const TCellRect& rect, TWeaveTransform transform);
// Color Reverse: every cell of the rectangle becomes its lowest bit inverted
// (0 and 1 swap). False, and nothing changed, for a rectangle outside the grid.
bool ReverseBitmap(TWeaveGrid& grid, const TCellRect& rect);
