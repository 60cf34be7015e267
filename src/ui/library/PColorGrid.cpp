/*
 * Draws a grid of coloured cells from a vector of COLORREFs, with layout_ deciding where each
 * square falls for the current size, count and first visible cell. Whatever reads the layout calls
 * SyncLayout first, so a size changed before a resize event is already counted. Mouse events are
 * only passed on as signals; the framed cell is set by GetColorIndex, which works out the cell
 * under a point.
 */
#include "PColorGrid.h"

#include "CellPainting.h"
#include "ControlColors.h"

#include <QMouseEvent>
#include <QPainter>

TPColorGrid::TPColorGrid(QWidget* parent) : QWidget(parent) {
    resize(200, 100);
}

void TPColorGrid::CalculateWidHei() {
    layout_.Compute(width(), height(), ColorCount());
    // A new layout starts again at the first cell, so resizing or changing the count loses the
    // scroll position.
    pos_ = 0;
}

void TPColorGrid::resizeEvent(QResizeEvent*) {
    if (ColorCount() > 0) CalculateWidHei();
    update();
}

void TPColorGrid::SetColorCount(int n) {
    n = std::max(n, 0);
    if (n == ColorCount()) return;
    // Cells that stay keep their colours; added ones take the background colour.
    colors_.resize(size_t(n), backColor_);
    if (framed_ >= n) framed_ = -1;
    if (n > 0)
        CalculateWidHei();
    else
        layout_.Compute(width(), height(), 0);
    update();
}

void TPColorGrid::ReDrawCell(int index, uint32_t colorref) {
    if (index < 0 || index >= ColorCount()) return;
    colors_[size_t(index)] = colorref;
    update();
}

void TPColorGrid::DrawNullSquare() {
    std::fill(colors_.begin(), colors_.end(), backColor_);
    update();
}

void TPColorGrid::SetBackColor(uint32_t colorref) {
    backColor_ = colorref;
    update();
}

void TPColorGrid::SetOutline(bool on) {
    outline_ = on;
    update();
}

void TPColorGrid::SetPos(int p) {
    SyncLayout();
    // A position out of range is ignored, not clamped. SyncLayout comes first because MaxPos
    // depends on the current size.
    if (!layout_.Scrolling || p < 0 || p > layout_.MaxPos) return;
    pos_ = p;
    update();
}

int TPColorGrid::GetColorIndex(int x, int y) {
    SyncLayout();
    const int index = layout_.CellAt(x, y, pos_);
    if (index >= 0 && outline_) {
        framed_ = index;
        update();
    }
    return index;
}

void TPColorGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TPColorGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseMove(event->modifiers(), p.x(), p.y());
}

void TPColorGrid::paintEvent(QPaintEvent*) {
    SyncLayout();
    QPainter painter(this);
    painter.fillRect(rect(), ColorRefToQColor(backColor_));
    if (colors_.empty()) {
        framed_ = -1;
        return;
    }
    for (int i = pos_; i < ColorCount(); ++i) {
        const QRect square = layout_.Square(i, pos_);
        if (square.isEmpty() || !square.intersects(rect())) continue;
        painter.fillRect(square, ColorRefToQColor(colors_[size_t(i)]));
        if (i == framed_)
            DrawCellFrame(painter, square.adjusted(2, 2, -2, -2), Qt::black, 3);
        else
            DrawCellFrame(painter, square.adjusted(1, 1, -1, -1), Qt::black, 1);
    }
}
