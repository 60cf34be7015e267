/*
 * Holds a clamped progress value and paints it as a bar; mouse events leave that value alone and
 * are passed on as a y in widget coordinates for the receiver to interpret.
 */
#include "PGauge.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TPGauge::TPGauge(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPGauge::SetProgress(int value) {
    value = std::clamp(value, min_, max_);
    if (value == progress_) return;
    progress_ = value;
    update();
}

void TPGauge::SetForeColor(const QColor& color) {
    fore_ = color;
    update();
}

void TPGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const int span = std::max(1, max_ - min_);
    // Multiplied in 64 bits before dividing, to avoid overflow and keep precision: 100 rows at
    // progress 51 of 255 fill 20.
    const int filled = int(int64_t(inner.height()) * (progress_ - min_) / span);
    painter.fillRect(QRect(inner.left(), inner.bottom() - filled + 1, inner.width(), filled),
                     fore_);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TPGauge::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit OnMouseDown(event->position().toPoint().y());
}

void TPGauge::mouseMoveEvent(QMouseEvent* event) {
    emit OnMouseMove(event->position().toPoint().y());
}

void TPGauge::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit OnMouseUp(event->position().toPoint().y());
}
