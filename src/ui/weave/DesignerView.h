#pragma once
// A view of the weave designer: one grid of cells (the weave, the lifting
// plan or the threading) shown at a whole number of pixels a cell, anchored
// at its bottom-left corner so that the first pick lies lowest. Only the
// cells inside the view are painted. Mouse positions are handed on as cells
// (column from the left, row from the top of the grid, as the designer
// counts them); cells beyond the grid are handed on too, the designer checks.
#include "DesignerDrawing.h"

#include <QColor>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>

class QPainter;

// The designer's eight colours by cell value: white, black, red, green,
// blue, cyan, magenta, yellow (6 and 7 only while the window's band is shown).
const std::array<QRgb, 8>& DesignerColors();

struct TDesignerPaint {
    const TWeaveGrid* Grid = nullptr;
    int32_t Zoom = 16;              // pixels a cell
    int32_t FirstColumn = 0;        // column at the left edge
    int32_t FirstRowFromBottom = 0; // rows scrolled up from the first pick
    bool Repeat = false;            // tile the grid over the whole view
    bool GridLines = true;
    QRect Window; // a selection window to outline (cells), or empty
    int32_t OutlinePhase = 0;
};

// Paints the view of width x height pixels; cells outside the view are never
// visited.
void PaintDesignerCells(QPainter& painter, int32_t width, int32_t height, const TDesignerPaint& p);

class TDesignerView : public QWidget {
    Q_OBJECT
public:
    explicit TDesignerView(QWidget* parent = nullptr);

    TDesignerPaint View;

    void SetGrid(const TWeaveGrid* grid);
    void SetZoom(int32_t zoom);
    void SetFirstColumn(int32_t column);
    void SetFirstRowFromBottom(int32_t row);
    // Cells the view shows across and up (a part cell counts).
    int32_t ColumnsShown() const;
    int32_t RowsShown() const;
    // The cell under a view pixel.
    QPoint CellAt(QPoint pixel) const;

signals:
    void CellMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void CellMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void CellMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
