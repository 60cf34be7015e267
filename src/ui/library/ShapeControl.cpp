/*
 * Keeps the pen and brush that shape controls draw with, repainting whenever one is set, and emits
 * mouse events as signals with positions rounded to whole pixels. A derived control's painting can
 * call BeginFigure to set up its painter and get the figure's rectangle.
 */
#include "ShapeControl.h"

#include <QMouseEvent>
#include <QPainter>

QRect ShapeFigureRect(int width, int height, int penWidth) {
    // Half the pen's width is kept free at the left and top. A control 100 wide gives x 1 and
    // width 98 for pen 3, and x 0 and width 100 for pens 0 and 1.
    const int x = penWidth / 2;
    int w = width - penWidth + 1;
    int h = height - penWidth + 1;
    if (penWidth == 0) {
        --w;
        --h;
    }
    return QRect(x, x, w, h);
}

TShapeControl::TShapeControl(QWidget* parent)
    : QWidget(parent), pen_(Qt::black, 1), brush_(Qt::white, Qt::SolidPattern) {}

void TShapeControl::SetPen(const QPen& pen) {
    pen_ = pen;
    update();
}

void TShapeControl::SetBrush(const QBrush& brush) {
    brush_ = brush;
    update();
}

QRect TShapeControl::BeginFigure(QPainter& painter) const {
    painter.setPen(pen_.width() == 0 ? QPen(pen_.color(), 1) : pen_);
    painter.setBrush(brush_);
    return ShapeFigureRect(width(), height(), pen_.width());
}

void TShapeControl::mouseDoubleClickEvent(QMouseEvent*) {
    emit OnDblClick();
}

void TShapeControl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TShapeControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TShapeControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit OnMouseMove(event->modifiers(), p.x(), p.y());
}
