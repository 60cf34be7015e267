/*
 * Computes cell geometry for three palette controls and maps points back to cells. Each layout's
 * Compute must run first and again after a size change, because it stores the cell sizes and
 * counts that the other methods use. Square then turns a cell into its rectangle, while
 * MouseCoord, ItemAt and CellAt go from a point to an index, taking the scroll position from the
 * caller.
 */
#include "PaletteCellLayout.h"

#include <algorithm>
#include <cmath>

namespace {
// A divisor of at least one pixel.
int Divisor(int cell) {
    return std::max(cell, 1);
}

// The point kept inside the control as the cell controls keep it.
void ClampPoint(int& x, int& y, int width, int height) {
    if (x > width - 1) x = width - 16;
    if (y > height - 1) y = height - 1;
    // The zero checks come last because width - 16 or height - 1 can be negative in a tiny
    // control.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
}
} // namespace

// ---- palette control ----------------------------------------------------

void TPaletteCellLayout::Compute(int width, int height, int xSquares, int ySquares, int tab) {
    Width = width;
    Height = height;
    XSquares = std::max(xSquares, 1);
    YSquares = std::max(ySquares, 1);
    Tab = tab;
    // 16 pixels stay free for the scroll bar strip: width 160 with 8 columns gives cells of 18.
    CellWidth = std::max((width - 16) / XSquares, 0);
    CellHeight = std::max((height - 4) / YSquares, 0);
}

int TPaletteCellLayout::ScrollMax() const {
    // Rounds up, so 8 columns need 32 rows and 6 visible ones leave 26. The result is negative
    // when the view has rows to spare.
    return (250 + XSquares - 1) / XSquares - YSquares;
}

QRect TPaletteCellLayout::Square(int row, int column) const {
    return QRect(column * CellWidth + 2 + Tab, row * CellHeight + 2 + Tab, CellWidth - 2 * Tab,
                 CellHeight - 2 * Tab);
}

int TPaletteCellLayout::MouseCoord(int x, int y, int firstVisible) const {
    ClampPoint(x, y, Width, Height);
    // With 18-pixel cells, 8 columns and first entry 2, point (40, 20) is row 1, column 2: 8 + 2 +
    // 2 = 12.
    const int index = (y / Divisor(CellHeight)) * XSquares + x / Divisor(CellWidth) + firstVisible;
    return index > 250 ? kLastEntry : index;
}

// ---- chosen-colour list -------------------------------------------------

void TColorSelectorLayout::Compute(int width, int height, int xSquares, int ySquares, int tab) {
    Width = width;
    Height = height;
    XSquares = std::max(xSquares, 1);
    YSquares = std::max(ySquares, 1);
    Tab = tab;
    CellWidth = std::max((width - 16) / XSquares, 0);
    CellHeight = std::max(height / YSquares, 0);
}

int TColorSelectorLayout::ScrollMax(int count) const {
    if (count < XSquares * YSquares) return 0;
    // With 5 x 4 cells, 20 items give 0 and 21 give 1.
    return (count - 1) / XSquares - YSquares + 1;
}

QRect TColorSelectorLayout::Square(int k) const {
    const int row = k / XSquares;
    const int column = k % XSquares;
    return QRect(column * CellWidth + Tab, row * CellHeight + Tab, CellWidth - 2 * Tab,
                 CellHeight - 2 * Tab);
}

int TColorSelectorLayout::ItemAt(int x, int y, int scrollRow) const {
    ClampPoint(x, y, Width, Height);
    // scrollRow counts rows, not items. The result can lie past the end of the list, whose length
    // is not known here.
    return (y / Divisor(CellHeight)) * XSquares + x / Divisor(CellWidth) + scrollRow * XSquares;
}

// ---- colour grid --------------------------------------------------------

void TColorGridLayout::Compute(int width, int height, int count) {
    Width = width;
    Height = height;
    Count = count;
    Scrolling = false;
    MaxPos = 0;
    CellWidth = CellHeight = Columns = Rows = 0;
    // An empty grid keeps the zeros set above, so CellAt finds nothing.
    if (count <= 0) return;
    const int fitColumns = width / 18;
    const int fitRows = height / 18;
    // A cell takes 18 pixels, 14 plus the gap of 4. The 64-bit product cannot overflow, and a side
    // under 18 makes it 0, which forces scrolling.
    if (int64_t(fitColumns) * fitRows < count) {
        Scrolling = true;
        // At least one column and one row, so that the highest position
        // never divides by nothing.
        Columns = std::max(fitColumns, 1);
        Rows = std::max(fitRows, 1);
        // A lone column or row fills its side less the gap instead of staying at 14.
        CellWidth = Columns == 1 ? std::max(width - 4, 0) : 14;
        CellHeight = Rows == 1 ? std::max(height - 4, 0) : 14;
        MaxPos = count / Rows - Columns + (count % Rows == 0 ? 0 : 1);
        return;
    }
    // Here both sides hold at least one 18-pixel cell.
    const int s = static_cast<int>(std::ceil(std::sqrt(double(count))));
    if (width > height) {
        const int k = width / height;
        if (count <= k) {
            Columns = count;
            Rows = 1;
        } else {
            // Columns follow the aspect ratio: 10 cells in 200 x 100 give k = 2, s = 4, so 8
            // columns and 2 rows.
            Columns = k * s;
            // If that makes cells too narrow, the widest fitting column count is used; the test
            // above ensures its rows fit too.
            if (width / Columns < 18) Columns = width / 18;
            Rows = (count + Columns - 1) / Columns;
        }
    } else {
        const int k = height / width;
        if (count <= k) {
            Rows = count;
            Columns = 1;
        } else {
            Rows = k * s;
            if (height / Rows < 18) Rows = height / 18;
            Columns = (count + Rows - 1) / Rows;
        }
    }
    // Square puts 2 pixels of this gap on each side of the cell.
    CellWidth = width / Columns - 4;
    CellHeight = height / Rows - 4;
}

QRect TColorGridLayout::Square(int index, int pos) const {
    const int k = index - pos;
    // A single row never wraps, so cells past the last column lie off to the right.
    if (Rows < 2) return QRect((CellWidth + 4) * k + 2, 2, CellWidth, CellHeight);
    const int column = k % std::max(Columns, 1);
    const int row = k / std::max(Columns, 1);
    return QRect((CellWidth + 4) * column + 2, (CellHeight + 4) * row + 2, CellWidth, CellHeight);
}

int TColorGridLayout::CellAt(int x, int y, int pos) const {
    // Cells before pos are scrolled away. A point in a gap matches no square and gives -1.
    for (int i = std::max(pos, 0); i < Count; ++i)
        if (Square(i, pos).contains(x, y)) return i;
    return -1;
}
