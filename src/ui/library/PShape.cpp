/*
 * Paints one chosen figure inside the rectangle that BeginFigure returns, centring those that need
 * equal sides. The zig-zag figure is built as a polygon by ScissorsPolygon, which needs no control
 * and can be called alone.
 */
#include "PShape.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

TPShape::TPShape(QWidget* parent) : TShapeControl(parent) {
    resize(65, 65);
}

void TPShape::SetShape(TPShapeType shape) {
    if (shape == shape_) return;
    shape_ = shape;
    update();
}

void TPShape::SetSciSize(int size) {
    // A size out of range is dropped, leaving the previous one.
    if (size < 4 || size > 14) return;
    sciSize_ = size;
    update();
}

QPolygon TPShape::ScissorsPolygon(int x1, int y1, int x2, int y2, int size) {
    // The minimum also keeps the divisions below from dividing by zero.
    const int s = std::max(size, 3);
    int l = x1, t = y1, r = x2 - 1, b = y2 - 1;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // Points along each horizontal side: from 0 to 65 with size 3, r is 64 and (64 - 3) / 3 gives
    // 20.
    const int nh = std::abs(r - l - s) / s;
    const int nv = std::abs(b - t - s) / s;
    QPolygon points;
    points.reserve(2 * (nh + nv));
    // k runs on through all four sides, down the left, along the bottom, up the right and back
    // along the top, so inner and outer points keep alternating around the corners. With l = t = 0
    // and s = 3 the outline starts (3, 3), (0, 6), (3, 9).
    int k = 0;
    for (int j = 1; j <= nv; ++j, ++k)
        points << QPoint(k % 2 == 0 ? l + s : l, t + s * j);
    for (int j = 1; j <= nh; ++j, ++k)
        points << QPoint(l + s * j, k % 2 == 0 ? b - s : b);
    for (int j = 1; j <= nv; ++j, ++k)
        points << QPoint(k % 2 == 0 ? r - s : r, b - s * j);
    for (int j = 1; j <= nh; ++j, ++k)
        points << QPoint(r - s * j, k % 2 == 0 ? t + s : t);
    return points;
}

void TPShape::ScissorsEffect(QPainter& painter, int x1, int y1, int x2, int y2, int size) {
    const QPolygon points = ScissorsPolygon(x1, y1, x2, y2, size);
    if (points.size() >= 2) painter.drawPolygon(points);
}

void TPShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect f = BeginFigure(painter);
    int x = f.x(), y = f.y(), w = f.width(), h = f.height();
    const int s = std::min(w, h);
    if (shape_ == tpstSquare || shape_ == tpstRoundSquare || shape_ == tpstCircle) {
        // In a 100 by 60 area the side is 60 and x moves right by 20.
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    // The figure covers (x, y) to (x + w, y + h) with the far edges excluded.
    const QRect figure(x, y, std::max(w - 1, 0), std::max(h - 1, 0));
    switch (shape_) {
    case tpstRectangle:
    case tpstSquare:
        painter.drawRect(figure);
        break;
    case tpstRoundRect:
    case tpstRoundSquare:
        painter.drawRoundedRect(figure, (s / 4) / 2.0, (s / 4) / 2.0);
        break;
    case tpstEllipse:
    case tpstCircle:
        painter.drawEllipse(figure);
        break;
    case tpstScissors:
        // Passes the excluded far corner, since ScissorsPolygon subtracts the 1 itself.
        ScissorsEffect(painter, x, y, x + w, y + h, sciSize_);
        break;
    }
}
