#pragma once
// Where the palette cell controls put their cells, and which cell lies under
// a point. Arithmetic only, shared by the controls and their tests. A control
// too small for its cells has cells of no size; it then shows none, and the
// cell under a point is found as if each cell were one pixel, so nothing is
// ever divided by nothing.
#include <QRect>
#include <cstdint>
#include <vector>

// The palette control: entries 2 to 251 in XSquares columns and YSquares rows,
// a 16-pixel strip at the right for the scroll bar.
struct TPaletteCellLayout {
    static constexpr int kFirstEntry = 2;
    static constexpr int kLastEntry = 251;
    static constexpr int kScrollBarWidth = 15;

    int Width = 0;
    int Height = 0;
    int XSquares = 8;
    int YSquares = 6;
    int Tab = 2;
    int CellWidth = 0;
    int CellHeight = 0;

    void Compute(int width, int height, int xSquares, int ySquares, int tab);
    // ceil(250 / XSquares) - YSquares.
    int ScrollMax() const;
    // The drawn square of view row r, column c.
    QRect Square(int row, int column) const;
    // The entry under a point for the first visible entry (above 250: 251).
    int MouseCoord(int x, int y, int firstVisible) const;
    // The first visible entry of a scroll row.
    int FirstVisibleOf(int row) const { return row * XSquares + kFirstEntry; }
    // The scroll row that brings an entry outside the view into it, before
    // it is kept within the scroll range.
    int RowToShow(int index) const { return (index - 1) / XSquares - YSquares / 2; }
};

// The chosen-colour list control: XSquares x YSquares cells, the list
// scrolled by whole rows.
struct TColorSelectorLayout {
    int Width = 0;
    int Height = 0;
    int XSquares = 5;
    int YSquares = 4;
    int Tab = 2;
    int CellWidth = 0;
    int CellHeight = 0;

    void Compute(int width, int height, int xSquares, int ySquares, int tab);
    // 0 while the list fits, else the last scroll row that still shows items.
    int ScrollMax(int count) const;
    // The square of view cell k.
    QRect Square(int k) const;
    // The list item under a point at a scroll row.
    int ItemAt(int x, int y, int scrollRow) const;
};

// The plain colour grid: cells of at least 14 pixels with 4-pixel gaps,
// scrolling cell by cell when they do not fit.
struct TColorGridLayout {
    int Width = 0;
    int Height = 0;
    int Count = 0;
    int CellWidth = 0;
    int CellHeight = 0;
    int Columns = 0;
    int Rows = 0;
    bool Scrolling = false;
    int MaxPos = 0;

    // CalculateWidHei of the grid.
    void Compute(int width, int height, int count);
    // The square of cell i with the first shown cell pos.
    QRect Square(int index, int pos) const;
    // The shown cell whose square holds the point, -1 when none.
    int CellAt(int x, int y, int pos) const;
};
