#pragma once
// Point paper: a weave drawn as a white field of cells on any painter
// (screen, bitmap or printer), with grid lines whose density follows the
// cell size, numbered scales along the bottom and left counted from the
// bottom-left corner, and filled cells. One object serves one drawing.
#include <QColor>
#include <cstdint>

class QPainter;

class TPChart {
public:
    // Flag bits of DrawGrid.
    static constexpr int kDots = 1;   // dots where the step lines cross
    static constexpr int kDashes = 2; // dashed lines every 5 steps
    static constexpr int kSolid = 4;  // solid lines every 10 steps
    static constexpr int kPlain = 8;  // a solid line at every cell edge

    TPChart(QPainter* canvas, int32_t originX, int32_t originY, int32_t cellsX, int32_t cellsY,
            double cellWidth, double cellHeight);
    // Mode 0 takes both repeat counts, 1 only the vertical, 2 only the
    // horizontal; any other mode draws one repeat.
    TPChart(QPainter* canvas, int32_t originX, int32_t originY, int32_t cellsX, int32_t cellsY,
            double cellWidth, double cellHeight, int32_t repeatsX, int32_t repeatsY, int mode);

    // One repeat's field, grid and scales.
    void DrawGrid(int flags);
    // Field, grid and scales over all repeats, the repeat edges in red.
    void DrawGridRepeat(int flags);
    // Fills one cell; column from the left, row from the bottom, from 0.
    void DrawCell(int32_t column, int32_t row, const QColor& colour);

    // Cells between lines of one axis: 10 below a cell size of 4, 5 below
    // 8, else 1.
    static int32_t LineStep(double cellSize);

    QPainter* Canvas;
    int32_t OriginX;
    int32_t OriginY;
    int32_t CellsX;
    int32_t CellsY;
    int32_t RepeatsX = 1;
    int32_t RepeatsY = 1;
    double CellWidth;
    double CellHeight;

private:
    void DrawField(int32_t nx, int32_t ny, bool repeat, int flags);
};
