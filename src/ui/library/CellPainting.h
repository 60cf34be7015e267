#pragma once
// Small painting steps the cell controls share.
#include <QColor>
#include <QPainter>
#include <QRect>

// A frame of the given width drawn inside a rectangle, as the drawing
// interface draws a rectangle's outline.
inline void DrawCellFrame(QPainter& painter, const QRect& rect, const QColor& color, int width) {
    if (rect.isEmpty() || width <= 0) return;
    const int w = std::min({width, (rect.width() + 1) / 2, (rect.height() + 1) / 2});
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), w), color);
    painter.fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), color);
    painter.fillRect(QRect(rect.left(), rect.top(), w, rect.height()), color);
    painter.fillRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()), color);
}
